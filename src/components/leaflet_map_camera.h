#pragma once

#include "util/geo_helpers.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// What the map view shows: a Web Mercator (EPSG:3857) camera without rotation.
// Pixel positions are in a world 256 × 2^zoom pixels wide and high; longitudes
// beyond ±180 continue past the world's edges.
struct MapCamera
{
    static constexpr double kMaxLatitude = 85.0511287798;

    GeoPoint center{35.0, 105.0};
    double zoom = 2.5;
    QSizeF size;

    bool operator==(const MapCamera &) const = default;

    double worldSize() const;
    // The Mercator position of a point in a world one unit wide (x east, y south).
    static QPointF unitProject(const GeoPoint &point);
    static GeoPoint unitUnproject(const QPointF &unit);
    QPointF project(const GeoPoint &point) const;
    GeoPoint unproject(const QPointF &pixel) const;
    // The projected position of the view's top-left corner, on whole pixels so
    // that pictures cached at one zoom line up with the view.
    QPointF pixelOrigin() const;
    QRectF pixelBounds() const { return QRectF(pixelOrigin(), size); }
};
