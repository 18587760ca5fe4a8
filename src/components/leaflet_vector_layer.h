#pragma once

#include "components/leaflet_map_card.h"
#include "components/leaflet_map_view.h"
#include "components/leaflet_vector_painter.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The map's only layer: it follows the camera of the map view it sits in and
// draws what `_LeafletVectorPainter` paints for that camera.
//
// The picture is kept in cached textures in the world's pixels at the
// current zoom: the base (sea, grid, land, anchors, labels and, in detailed
// mode, the routes) over the view and a margin around it, and one small
// picture per group of node dots, reused by look (a latency result paints
// one group; a pan or a zoom step paints none).
// Panning only moves them; a base is painted again when the zoom, the mode,
// the colours, the outlines or the route set change or the view leaves the
// margin. The crop shown is the
// painter's picture for the view itself: what lies outside the view is never
// visible, and world copies beyond the view's own are not shown.
class LeafletVectorLayer : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MapSnapshotSelector *snapshot READ snapshot WRITE setSnapshot NOTIFY snapshotChanged)
    Q_PROPERTY(bool geoReady READ geoReady WRITE setGeoReady NOTIFY geoReadyChanged)
    Q_PROPERTY(bool lightweight READ lightweight WRITE setLightweight NOTIFY lightweightChanged)
    Q_PROPERTY(QColor highlightColor READ highlightColor WRITE setHighlightColor NOTIFY highlightColorChanged)
    Q_PROPERTY(bool darkStyle READ darkStyle WRITE setDarkStyle NOTIFY styleChanged)
    Q_PROPERTY(QColor surfaceColor READ surfaceColor WRITE setSurfaceColor NOTIFY styleChanged)
    // Rects (in the layer's coordinates) of what the view lays over the map:
    // labels keep clear of them.
    Q_PROPERTY(QVariantList keepOut READ keepOut WRITE setKeepOut NOTIFY keepOutChanged)

public:
    explicit LeafletVectorLayer(QQuickItem *parent = nullptr);
    ~LeafletVectorLayer() override;

    MapSnapshotSelector *snapshot() const { return m_snapshot; }
    void setSnapshot(MapSnapshotSelector *snapshot);
    bool geoReady() const { return m_geoReady; }
    // Once ready, the layer draws the shared outlines (none when they failed).
    void setGeoReady(bool ready);
    bool lightweight() const { return m_input.lightweight; }
    void setLightweight(bool lightweight);
    QColor highlightColor() const { return m_input.highlightColor; }
    void setHighlightColor(const QColor &color);
    bool darkStyle() const { return m_darkStyle; }
    void setDarkStyle(bool dark);
    QColor surfaceColor() const { return m_surfaceColor; }
    void setSurfaceColor(const QColor &color);
    QVariantList keepOut() const;
    void setKeepOut(const QVariantList &rects);

    // The outlines' cache (the shared one by default). Once ready, the layer
    // shows its lists, and takes up a later load's when one succeeds.
    void setCache(_GeoCache *cache);

    // For tests and benchmarks: explicit outlines and nodes.
    void setRings(SharedGeoRings world, SharedGeoRings provinces);
    void setNodes(SharedMapNodes nodes, std::optional<QString> selectedNodeId, quint64 signature);

    // The painter of the current frame.
    _LeafletVectorPainter painter() const;

    // How often each cache was painted (benchmarks).
    struct PaintCounts
    {
        int base = 0;
        int baseAhead = 0; // of them painted on a pool thread ahead of a pan
        int aheadStarted = 0; // pictures set to be painted ahead (each is taken up once ready)
        int routes = 0; // bases painted with routes
        int nodes = 0; // the dots' groups made again
        int dotPictures = 0; // groups painted (the others' pictures were reused)
        bool operator==(const PaintCounts &) const = default;
    };
    PaintCounts paintCounts() const { return m_counts; }

Q_SIGNALS:
    void snapshotChanged();
    void geoReadyChanged();
    void lightweightChanged();
    void highlightColorChanged();
    void styleChanged();
    void keepOutChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void releaseResources() override;

private:
    void _followMap();
    void _readSnapshot();
    void _changed();
    void _readRings();

    QPointer<MapSnapshotSelector> m_snapshot;
    // As an item: while the map is being destroyed it is no longer a LeafletMapView.
    QPointer<QQuickItem> m_map;
    QMetaObject::Connection m_mapConnection;
    bool m_geoReady = false;
    bool m_darkStyle = false;
    QColor m_surfaceColor;
    bool m_explicitRings = false;
    QPointer<_GeoCache> m_cache;
    QMetaObject::Connection m_cacheConnection;
    _LeafletVectorPainter::Input m_input;
    PaintCounts m_counts;
};
