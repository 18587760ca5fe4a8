#pragma once

#include <QHash>
#include <QString>

#include <vector>

// A place in degrees, north and east positive. Longitudes beyond ±180 name the
// same place on a neighbouring copy of the world.
struct GeoPoint
{
    double latitude = 0;
    double longitude = 0;

    bool operator==(const GeoPoint &) const = default;
};

// A code the map can place: a country, a city of a large country, or "XX".
struct RegionAnchor
{
    QString iso;
    QString name; // the label on the map (sometimes a city or a short form)
    GeoPoint point;
};

namespace GeoHelpers {

// The 98 anchors in their fixed order; the map draws them in this order.
const std::vector<RegionAnchor> &regionAnchors();
// Code to point, built from the table on first use.
const QHash<QString, GeoPoint> &isoCoordinates();
// The point of `iso` (exact, case-sensitive), else the "XX" point (38, 80).
GeoPoint coordForIso(const QString &iso);

} // namespace GeoHelpers
