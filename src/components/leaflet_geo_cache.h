#pragma once

#include "util/geo_helpers.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

// One closed outline as read from the file (the first position repeated at the end).
using GeoRing = std::vector<GeoPoint>;
using GeoRings = std::vector<GeoRing>;
// Ring lists are parsed once and then only read, from any thread.
using SharedGeoRings = std::shared_ptr<const GeoRings>;

// A GeoJSON file that cannot be read as outlines.
class GeoDataError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The land outlines of the map: country outlines and China's provinces, read
// from the application's assets once per process, off the UI thread, and
// shared read-only by every map. A failed load leaves both lists empty and is
// tried again by the next ensureLoaded(); `ringsChanged` tells the maps that
// already show the empty lists when a later load succeeds.
class _GeoCache : public QObject
{
    Q_OBJECT

public:
    struct Sources
    {
        QString world;
        QString provinces;
    };
    // The files shipped in the application's resources.
    static Sources assetSources();
    // The cache of the shipped files that every map reads.
    static _GeoCache &shared();

    explicit _GeoCache(Sources sources);

    // Starts loading on the first call; while that runs, and after it
    // succeeded, every call waits for the same load. Never fails.
    QCoro::Task<> ensureLoaded();
    // Absent (null) until a load ends; empty lists after a failed one.
    SharedGeoRings worldRings() const;
    SharedGeoRings provinceRings() const;
    // Whether the last load that ended failed.
    bool failed() const;

    // The reader, for tests: all rings of a GeoJSON feature collection, in
    // file order, each densified. Throws GeoDataError for a file that is not
    // such a collection.
    static GeoRings _rings(const QByteArray &text);
    // Every list element of `polygon` is a ring (outer boundary or hole alike);
    // rings with at least 3 valid positions are densified and appended.
    static void _addPolygon(const QJsonArray &polygon, GeoRings &out);
    // Two points between each pair of neighbours: n points become 3(n - 1) + 1.
    static GeoRing _densifyRing(const GeoRing &ring);

Q_SIGNALS:
    // A load ended and stored its lists (on the thread that asked for it).
    void ringsChanged();

private:
    struct _State;

    Sources m_sources;
    std::shared_ptr<_State> m_state;
};
