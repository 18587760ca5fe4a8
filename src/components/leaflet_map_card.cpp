/*
 * Condenses the application state into a snapshot that is cheap to compare, and runs the behaviour
 * of a map card. The snapshot's node list is cached by revision, and its signature stands in for
 * the list in comparisons. The card state listens to its map: movement by gesture switches to the
 * lightweight picture at once, and the end of a movement starts a timer that brings the detail
 * back. Separately, start() waits once for the outlines and then reports them ready.
 */
#include "components/leaflet_map_card.h"

#include "components/leaflet_geo_cache.h"
#include "components/leaflet_map_view.h"
#include "models/server_node.h"
#include "util/detached.h"

#include <algorithm>

_MapSnapshot _MapSnapshot::from(const AppState &state)
{
    _MapSnapshot snapshot;
    // Without a selected node the title stays kNoNode and the latency absent; the selected id is
    // copied on its own below.
    if (const std::shared_ptr<ServerNode> selected = state.selectedNode()) {
        snapshot.title = selected->name;
        snapshot.latencyMs = selected->latencyMs;
    }
    snapshot.selectedNodeId = state.selectedNodeId();
    // The node part is built once per nodes revision (a new list, a node
    // measured), not for every notification: the ticker's cost once a second.
    struct NodePart
    {
        quint64 revision = ~quint64(0);
        SharedMapNodes nodes;
        size_t seed = 0;
    };
    static NodePart part; // UI thread only; revisions are unique across states
    if (part.revision != state.nodesRevision() || !part.nodes) {
        // Starts from an empty list and seed 0, which is what a state without a node list keeps.
        part = NodePart{state.nodesRevision(), std::make_shared<const MapNodeList>(), 0};
        if (const NodeList *list = state.nodes().data()) {
            auto nodes = std::make_shared<MapNodeList>();
            nodes->reserve(list->size());
            for (const auto &node : *list) {
                nodes->push_back({node->idStr(), node->iso, node->latencyMs});
                // Each hash feeds the next, so a changed order of the nodes changes the signature
                // as well.
                part.seed = qHashMulti(part.seed, node->renderSignature());
            }
            part.nodes = std::move(nodes);
        }
    }
    if (state.nodes().data())
        snapshot.nodes = part.nodes;
    // Must stay the same computation as signatureOf(), or equal contents would get different
    // signatures. has_value() keeps no selection apart from an empty id.
    snapshot.signature = qHashMulti(part.seed, snapshot.selectedNodeId.has_value(), snapshot.selectedNodeId.value_or(QString()));
    return snapshot;
}

quint64 _MapSnapshot::signatureOf(const std::optional<QString> &selectedNodeId, const NodeList &nodes)
{
    size_t seed = 0;
    for (const auto &node : nodes)
        seed = qHashMulti(seed, node->renderSignature());
    return qHashMulti(seed, selectedNodeId.has_value(), selectedNodeId.value_or(QString()));
}

bool _MapSnapshot::operator==(const _MapSnapshot &other) const
{
    return title == other.title && latencyMs == other.latencyMs && selectedNodeId == other.selectedNodeId
        && signature == other.signature;
}

size_t qHash(const _MapSnapshot &snapshot, size_t seed)
{
    // Hashes just fields that operator== compares; adding the node list would let equal snapshots
    // hash differently.
    return qHashMulti(seed, snapshot.title, snapshot.latencyMs.value_or(INT_MIN), snapshot.latencyMs.has_value(),
                      snapshot.selectedNodeId.value_or(QString()), snapshot.signature);
}

LeafletMapCardState::LeafletMapCardState(QObject *parent)
    : QObject(parent)
{
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setInterval(kRestoreDelayMs);
    connect(&m_restoreTimer, &QTimer::timeout, this, [this] {
        // The detail may be back already: resetView() during a double-tap zoom restores it first,
        // and the zoom's end event then starts this timer again.
        if (m_lightweight)
            _setLightweight(false);
    });
}

// The timer is a member: a card that goes away takes its pending restore along.
LeafletMapCardState::~LeafletMapCardState() = default;

void LeafletMapCardState::setMap(LeafletMapView *map)
{
    // Setting the same map again must not connect its signals twice.
    if (map == m_map)
        return;
    if (m_map)
        disconnect(m_map, nullptr, this, nullptr);
    m_map = map;
    if (m_map) {
        connect(m_map, &LeafletMapView::mapEvent, this, [this](LeafletMapView::EventKind kind) { handleMapEvent(kind); });
        connect(m_map, &LeafletMapView::cameraChanged, this, &LeafletMapCardState::handlePositionChanged);
    }
    Q_EMIT mapChanged();
}

void LeafletMapCardState::start(_GeoCache *cache)
{
    // Later calls do nothing, even with another cache or after a failed load. A caller with its
    // own cache must come before componentComplete().
    if (m_started)
        return;
    m_started = true;
    Detached::start(_load(cache ? cache : &_GeoCache::shared()));
}

QCoro::Task<> LeafletMapCardState::_load(_GeoCache *cache)
{
    QPointer<LeafletMapCardState> self(this);
    // Never fails: a failed load leaves empty outlines, and the map shows
    // everything but land.
    co_await cache->ensureLoaded();
    // The card can be destroyed during the wait, so no member may be touched before this check.
    if (!self)
        co_return;
    m_geoReady = true;
    Q_EMIT geoReadyChanged();
}

double LeafletMapCardState::mapHeight(double windowHeight, double height)
{
    if (height >= 0)
        return height;
    // A window 700 high gives 392, raised to 410; 800 gives 448; 1000 gives 560, cut to 540.
    if (windowHeight >= 700)
        return std::clamp(0.56 * windowHeight, 410.0, 540.0);
    return 360;
}

void LeafletMapCardState::handleMapEvent(int kind)
{
    switch (kind) {
    case LeafletMapView::MoveStart:
    case LeafletMapView::FlingAnimationStart:
    case LeafletMapView::DoubleTapZoomStart:
        _enterLightweightMode();
        break;
    case LeafletMapView::MoveEnd:
    case LeafletMapView::FlingAnimationEnd:
    case LeafletMapView::FlingAnimationNotStarted:
    case LeafletMapView::DoubleTapZoomEnd:
        _scheduleDetailRestore();
        break;
    default:
        break;
    }
}

void LeafletMapCardState::handlePositionChanged(bool byGesture)
{
    // Changes made by code or by resizing keep the detailed picture. A gesture's change also stops
    // the restore timer, so the map has to send its end event after the last change.
    if (byGesture)
        _enterLightweightMode();
}

void LeafletMapCardState::resetView()
{
    // The detail returns before the map moves; move() reports its change as no gesture and so does
    // not undo this.
    m_restoreTimer.stop();
    if (m_lightweight)
        _setLightweight(false);
    if (m_map)
        m_map->move(kInitialCenter.latitude, kInitialCenter.longitude, kInitialZoom);
}

void LeafletMapCardState::_enterLightweightMode()
{
    m_restoreTimer.stop();
    if (!m_lightweight)
        _setLightweight(true);
}

void LeafletMapCardState::_scheduleDetailRestore()
{
    // Every end restarts the full delay: ends at 0 and 100 ms bring the detail back at 240 ms.
    m_restoreTimer.stop();
    m_restoreTimer.start();
}

void LeafletMapCardState::_setLightweight(bool lightweight)
{
    m_lightweight = lightweight;
    Q_EMIT lightweightChanged();
}
