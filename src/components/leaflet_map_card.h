#pragma once

#include "components/leaflet_vector_painter.h"
#include "state/app_state_selector.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "components/leaflet_map_view.h"
class _GeoCache;

// What the map card shows of the application state. Equal when title,
// latency, selection and signature are; the node list is not compared, the
// signature (over every node's render signature) stands for it.
struct _MapSnapshot
{
    static inline const QString kNoNode = QStringLiteral("未选择节点");

    QString title = kNoNode;
    std::optional<int> latencyMs;
    SharedMapNodes nodes = std::make_shared<const MapNodeList>();
    std::optional<QString> selectedNodeId;
    quint64 signature = 0;

    static _MapSnapshot from(const AppState &state);
    // The signature of a selection and a node list: changes whenever anything
    // the map draws about the nodes changes.
    static quint64 signatureOf(const std::optional<QString> &selectedNodeId, const NodeList &nodes);
    bool operator==(const _MapSnapshot &other) const;
};
size_t qHash(const _MapSnapshot &snapshot, size_t seed = 0);

// The snapshot for views; rebuilds only when it changes (not on the ticker).
class MapSnapshotSelector : public AppStateSelector<_MapSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY valueChanged)
    Q_PROPERTY(int latencyMs READ latencyMs NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    QString title() const { return value().title; }
    // -1 when absent, as views pass it on.
    int latencyMs() const { return value().latencyMs.value_or(-1); }
};

// The behaviour of one map card while it is shown: loading the outlines,
// the lightweight picture while the map moves (detail returns 140 ms after the
// last movement ends) and the reset of the view.
class LeafletMapCardState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(LeafletMapView *map READ map WRITE setMap NOTIFY mapChanged)
    Q_PROPERTY(bool geoReady READ geoReady NOTIFY geoReadyChanged)
    Q_PROPERTY(bool lightweight READ lightweight NOTIFY lightweightChanged)

public:
    static constexpr int kRestoreDelayMs = 140;
    static constexpr GeoPoint kInitialCenter{35.0, 105.0};
    static constexpr double kInitialZoom = 2.5;

    explicit LeafletMapCardState(QObject *parent = nullptr);
    ~LeafletMapCardState() override;

    LeafletMapView *map() const { return m_map; }
    void setMap(LeafletMapView *map);
    bool geoReady() const { return m_geoReady; }
    bool lightweight() const { return m_lightweight; }
    bool restorePending() const { return m_restoreTimer.isActive(); }

    // Loads the outlines (from `cache`, the shared one by default) once;
    // QML cards start when they are complete.
    void start(_GeoCache *cache = nullptr);

    // The card's height: `height` when given (not negative), else from the
    // window's height.
    Q_INVOKABLE static double mapHeight(double windowHeight, double height = -1);

    Q_INVOKABLE void handleMapEvent(int kind);
    Q_INVOKABLE void handlePositionChanged(bool byGesture);
    Q_INVOKABLE void resetView();

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void mapChanged();
    void geoReadyChanged();
    void lightweightChanged();

private:
    QCoro::Task<> _load(_GeoCache *cache);
    void _enterLightweightMode();
    void _scheduleDetailRestore();
    void _setLightweight(bool lightweight);

    QPointer<LeafletMapView> m_map;
    QTimer m_restoreTimer;
    bool m_started = false;
    bool m_geoReady = false;
    bool m_lightweight = false;
};
