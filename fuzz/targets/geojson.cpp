// A GeoJSON file of map outlines.
#include "components/leaflet_geo_cache.h"
#include "fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const GeoRings rings = _GeoCache::_rings(text);
        for (const GeoRing &ring : rings) {
            // Densified from at least three positions: 3(n - 1) + 1 points.
            FUZZ_REQUIRE(ring.size() >= 7 && (ring.size() - 1) % 3 == 0);
            for (const GeoPoint &point : ring)
                FUZZ_REQUIRE(std::isfinite(point.latitude) && std::abs(point.latitude) <= 90 && std::isfinite(point.longitude)
                             && std::abs(point.longitude) <= 360);
        }
    } catch (const GeoDataError &) {
        // Not an outline file: the map shows no outlines.
    }
    return 0;
}
