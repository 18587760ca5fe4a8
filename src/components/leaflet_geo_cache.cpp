/*
 * Parses two GeoJSON files into lists of densified rings on a pool thread and hands the lists out
 * as shared, read-only pointers. ensureLoaded() starts a load or joins the present one; the worker
 * then goes through _readFile(), _rings(), _addPolygon() and _densifyRing() and stores both lists
 * in the state. That state has its own mutex and is owned jointly by the cache and the worker.
 * Errors travel as exceptions up to the worker, which turns them into empty lists and a failure
 * flag, so waiting callers never see them.
 */
#include "components/leaflet_geo_cache.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFile>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <cmath>
#include <optional>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A position is used when both numbers are finite and the latitude is on the
// globe; longitudes up to a turn beyond the date line are accepted, as some
// files run outlines across it. Anything else would draw spikes to nowhere.
std::optional<GeoPoint> _position(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray position = value.toArray();
    // Further elements, such as an altitude, are ignored.
    if (position.size() < 2 || !position.at(0).isDouble() || !position.at(1).isDouble())
        return std::nullopt;
    // GeoJSON puts the longitude first and GeoPoint the latitude: [105, 35] becomes {35, 105}.
    const double longitude = position.at(0).toDouble();
    const double latitude = position.at(1).toDouble();
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 360)
        return std::nullopt;
    return GeoPoint{latitude, longitude};
}

GeoRings _readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw GeoDataError("cannot open " + path.toStdString());
    return _GeoCache::_rings(file.readAll());
}

} // namespace

// The mutex guards every other field. `loading` stays set after a load ends, so later callers wait
// on a finished future and go on at once.
struct _GeoCache::_State
{
    QMutex mutex;
    SharedGeoRings world;
    SharedGeoRings provinces;
    std::optional<QFuture<void>> loading;
    bool failed = false;
};

_GeoCache::Sources _GeoCache::assetSources()
{
    return {QStringLiteral(":/qt/qml/Veyra/assets/geo/world.geojson"),
            QStringLiteral(":/qt/qml/Veyra/assets/geo/china_provinces.geojson")};
}

_GeoCache &_GeoCache::shared()
{
    static _GeoCache cache(assetSources());
    return cache;
}

_GeoCache::_GeoCache(Sources sources)
    : m_sources(std::move(sources))
    , m_state(std::make_shared<_State>())
{
}

QCoro::Task<> _GeoCache::ensureLoaded()
{
    QFuture<void> loading;
    bool started = false;
    {
        // The check and the new future belong under one lock, or two callers could both start a
        // load. The scope ends before the co_await, because the worker needs this mutex to store
        // its result.
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->loading || m_state->failed) {
            started = true;
            // Cleared when a retry starts, so that callers arriving meanwhile join it instead of
            // starting another.
            m_state->failed = false;
            // A QPromise cannot be copied; the shared pointer keeps the lambda that captures it
            // copyable.
            auto promise = std::make_shared<QPromise<void>>();
            m_state->loading = promise->future();
            promise->start();
            // The work holds the state, not the cache: it may outlive either.
            QThreadPool::globalInstance()->start([state = m_state, sources = m_sources, promise] {
                SharedGeoRings world;
                SharedGeoRings provinces;
                bool failed = false;
                // The two files succeed or fail together: if the provinces cannot be read, the
                // world list already parsed is dropped too.
                try {
                    world = std::make_shared<const GeoRings>(_readFile(sources.world));
                    provinces = std::make_shared<const GeoRings>(_readFile(sources.provinces));
                } catch (const std::exception &error) {
                    qWarning().noquote() << "VeyraVPN: map outlines not loaded:" << error.what();
                    world = provinces = std::make_shared<const GeoRings>();
                    failed = true;
                }
#ifdef __GLIBC__
                // The parse freed many small blocks in this pool thread's own
                // heap, which glibc would otherwise keep for the process's life.
                ::malloc_trim(0);
#endif
                {
                    // The lists and the failure in one step: a retry begins
                    // only after both are stored, so its result is never
                    // overwritten by this one.
                    QMutexLocker storeLock(&state->mutex);
                    state->world = world;
                    state->provinces = provinces;
                    state->failed = failed;
                }
                // Finished after the store, so that a resumed caller finds the lists in place.
                promise->finish();
            });
        }
        // Copied under the lock, since a retry replaces the stored future.
        loading = *m_state->loading;
    }
    // The cache may be destroyed while the coroutine is suspended, so members are out of reach
    // afterwards unless this pointer is still set.
    QPointer<_GeoCache> self(this);
    co_await loading;
    // Callers that joined a running load stay silent, which gives one signal per load, failed or
    // not.
    if (started && self)
        Q_EMIT self->ringsChanged();
}

bool _GeoCache::failed() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->failed;
}

SharedGeoRings _GeoCache::worldRings() const
{
    // The returned pointer keeps its list alive even when a retry stores a new one.
    QMutexLocker lock(&m_state->mutex);
    return m_state->world;
}

SharedGeoRings _GeoCache::provinceRings() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->provinces;
}

GeoRings _GeoCache::_rings(const QByteArray &text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw GeoDataError("invalid JSON: " + parseError.errorString().toStdString());
    if (!document.isObject())
        throw GeoDataError("the top level is not an object");
    const QJsonValue features = document.object().value(QLatin1String("features"));
    // A missing "features" passes and yields no rings; any other value that is not a list, null
    // included, is an error.
    if (!features.isUndefined() && !features.isArray())
        throw GeoDataError("\"features\" is not a list");

    GeoRings rings;
    for (const QJsonValue &featureValue : features.toArray()) {
        // A feature of the wrong kind fails the whole file, while one without usable geometry is
        // just skipped below.
        if (!featureValue.isObject())
            throw GeoDataError("a feature is not an object");
        const QJsonValue geometry = featureValue.toObject().value(QLatin1String("geometry"));
        if (!geometry.isObject())
            continue;
        const QJsonObject shape = geometry.toObject();
        const QJsonValue coordinates = shape.value(QLatin1String("coordinates"));
        if (!coordinates.isArray())
            continue;
        const QJsonValue type = shape.value(QLatin1String("type"));
        if (type == QLatin1String("Polygon")) {
            _addPolygon(coordinates.toArray(), rings);
        } else if (type == QLatin1String("MultiPolygon")) {
            for (const QJsonValue &polygon : coordinates.toArray()) {
                if (polygon.isArray())
                    _addPolygon(polygon.toArray(), rings);
            }
        }
    }
    return rings;
}

void _GeoCache::_addPolygon(const QJsonArray &polygon, GeoRings &out)
{
    for (const QJsonValue &ringValue : polygon) {
        if (!ringValue.isArray())
            continue;
        const QJsonArray positions = ringValue.toArray();
        GeoRing ring;
        ring.reserve(size_t(positions.size()));
        for (const QJsonValue &position : positions) {
            if (const std::optional<GeoPoint> point = _position(position))
                ring.push_back(*point);
        }
        // Counted after bad positions are dropped: a ring of five positions with three bad ones
        // has two left and is discarded.
        if (ring.size() >= 3)
            out.push_back(_densifyRing(ring));
    }
}

GeoRing _GeoCache::_densifyRing(const GeoRing &ring)
{
    // Also keeps size() - 1 below from wrapping around for an empty ring.
    if (ring.size() < 2)
        return ring;
    GeoRing dense;
    dense.reserve(3 * (ring.size() - 1) + 1);
    // Each pass adds a segment's start and its two inner points; the end is left to the next pass,
    // and the last one is added after the loop. Four points give 3 * 3 + 1 = 10.
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const GeoPoint &a = ring[i];
        const GeoPoint &b = ring[i + 1];
        dense.push_back(a);
        // Linear in degrees: between {0, 0} and {30, 60} come {10, 20} and {20, 40}.
        for (const double t : {1.0 / 3.0, 2.0 / 3.0})
            dense.push_back({a.latitude + (b.latitude - a.latitude) * t, a.longitude + (b.longitude - a.longitude) * t});
    }
    dense.push_back(ring.back());
    return dense;
}
