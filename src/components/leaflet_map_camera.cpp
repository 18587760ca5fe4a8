/*
 * Converts geographic points to Web Mercator and back, first in a world one unit wide, then scaled
 * by worldSize() to pixels at the camera's zoom.
 */
#include "components/leaflet_map_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double MapCamera::worldSize() const
{
    // Each whole zoom level doubles the world: 256 pixels at zoom 0, 1024 at zoom 2.
    return 256.0 * std::exp2(zoom);
}

QPointF MapCamera::unitProject(const GeoPoint &point)
{
    // At a pole the sine is ±1 and the logarithm below has no finite value; at the clamped limit y
    // is about 0 or 1.
    const double latitude = std::clamp(point.latitude, -kMaxLatitude, kMaxLatitude);
    const double sine = std::sin(latitude * std::numbers::pi / 180.0);
    const double x = point.longitude / 360.0 + 0.5;
    const double y = 0.5 - std::log((1 + sine) / (1 - sine)) / (4 * std::numbers::pi);
    return {x, y};
}

GeoPoint MapCamera::unitUnproject(const QPointF &unit)
{
    const double longitude = (unit.x() - 0.5) * 360.0;
    const double latitude = (2 * std::atan(std::exp((0.5 - unit.y()) * 2 * std::numbers::pi)) - std::numbers::pi / 2) * 180.0
        / std::numbers::pi;
    return {latitude, longitude};
}

QPointF MapCamera::project(const GeoPoint &point) const
{
    return unitProject(point) * worldSize();
}

GeoPoint MapCamera::unproject(const QPointF &pixel) const
{
    return unitUnproject(pixel / worldSize());
}

QPointF MapCamera::pixelOrigin() const
{
    const QPointF topLeft = project(center) - QPointF(size.width() / 2, size.height() / 2);
    return {std::round(topLeft.x()), std::round(topLeft.y())};
}
