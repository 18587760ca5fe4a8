#pragma once

#include "components/leaflet_geo_cache.h"
#include "components/leaflet_map_camera.h"

#include <QColor>
#include <QLineF>
#include <QPolygonF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

// What the map draws of one server node.
struct MapNode
{
    QString id; // decimal id text
    QString iso;
    std::optional<int> latencyMs; // negative: unreachable

    bool operator==(const MapNode &) const = default;
};
using MapNodeList = std::vector<MapNode>;
using SharedMapNodes = std::shared_ptr<const MapNodeList>;

// The map's colours apart from the highlight. `light()` is the map's own
// picture; the dark variant keeps its layout and derives its surfaces from the
// window's, so that dark palettes (whose highlight is near white) stay legible.
struct MapStyle
{
    QColor sea;
    QColor grid;
    QColor landFill;
    QColor landOutline;
    QColor provinceFill;
    QColor provinceOutline;
    QColor anchorOutline;
    QColor labelBox;
    QColor labelOutline;
    QColor labelText;
    QColor routeUnder;
    QColor nodeOutline;

    static MapStyle light();
    static MapStyle dark(const QColor &surface);
    bool operator==(const MapStyle &) const = default;
};

// Anchor importance: 100, 75, 55, 35, or 28 for extra city anchors ("US-NY").
int _anchorPriority(const QString &iso);
// Label box width: 92, 84 or 76 by priority.
double _labelWidth(const RegionAnchor &anchor);

// The primitives of one picture, in canvas coordinates and in paint order.
// The painter produces them for a camera; tests read them without pixels.
struct MapScene
{
    struct LandRing
    {
        QPolygonF points; // closed by the painter
        bool province = false;
    };
    struct AnchorDot
    {
        QString iso;
        int copy = 0;
        QPointF center;
        double radius = 0;
    };
    struct Label
    {
        QString iso;
        int copy = 0;
        QRectF box;
        QString text; // already cut with "..." when too wide
        int pixelSize = 0;
    };
    struct Route
    {
        QString toNodeId;
        QPolygonF arc;
        std::vector<QLineF> dashes;
    };
    struct NodeDot
    {
        QString nodeId;
        QPointF center;
        bool selected = false;
        QColor color; // of an unselected node
    };

    std::vector<int> copies;
    std::vector<QPolygonF> gridLines;
    std::vector<LandRing> land;
    std::vector<AnchorDot> anchorDots;
    std::vector<Label> labels;
    std::vector<Route> routes;
    std::vector<NodeDot> nodes;
};

// Draws the node map in one pass onto a canvas the size of the view: grid,
// land, anchors with labels, routes from the selected node, node dots. The
// world repeats east and west (at most five copies). Immutable: a new painter
// is made for every camera or input change.
class _LeafletVectorPainter
{
public:
    struct Input
    {
        MapCamera camera;
        SharedGeoRings worldRings;    // empty list while not loaded
        SharedGeoRings provinceRings; // empty list while not loaded
        SharedMapNodes nodes;
        std::optional<QString> selectedNodeId;
        QColor highlightColor;
        quint64 signature = 0;
        bool lightweight = false;
        MapStyle style = MapStyle::light();
        // The longitude whose nearest world copy nodes and routes are drawn
        // on; the camera centre's when absent (views that paint a wider
        // canvas than they show give their own centre).
        std::optional<double> copyLongitude;
        // Where the view's own pieces (its pills and buttons) lie over the
        // canvas: no label goes there. Every label also lies whole on the canvas.
        std::vector<QRectF> keepOut;
        // False: the base leaves the labels out (a view that draws them on a
        // picture of its own, over the routes).
        bool labelsInBase = true;
    };

    explicit _LeafletVectorPainter(Input input);

    const Input &input() const { return m_input; }
    // False only when nothing that is drawn can differ from `old`.
    bool shouldRepaint(const _LeafletVectorPainter &old) const;

    // Everything, in paint order, on a canvas of the camera's size.
    void paint(QPainter &canvas) const;
    // The same picture in three parts, for views that cache them: the base
    // (sea, grid, land, anchors, labels), the routes and the nodes.
    void paintBase(QPainter &canvas) const;
    void paintRoutes(QPainter &canvas) const;
    void paintNodes(QPainter &canvas) const;
    void drawRoutes(QPainter &canvas, const std::vector<MapScene::Route> &routes) const;
    void drawNodes(QPainter &canvas, const std::vector<MapScene::NodeDot> &nodes) const;
    void drawLabels(QPainter &canvas, const std::vector<MapScene::Label> &labels) const;
    std::vector<MapScene::Label> labels() const { return _labels(_copiesForCamera()); }

    // The primitives, without pixels.
    MapScene scene() const;
    std::vector<MapScene::Route> routes() const;
    std::vector<MapScene::NodeDot> nodeDots() const;
    // The world copy nodes and routes use for a point.
    int nodeCopy(const GeoPoint &point) const;

    // Geometry helpers.
    static GeoPoint _shifted(const GeoPoint &point, int copy);
    static int _copyNearestLongitude(const GeoPoint &point, double longitude);
    static std::vector<GeoPoint> _arcPoints(const GeoPoint &from, const GeoPoint &to);
    // The drawn parts of a 10-on, 8-off dash pattern that runs on across corners.
    static std::vector<QLineF> _dashSegments(const QPolygonF &points);
    // `text` cut to `maxWidth` with "..." in the labels' font.
    static QString _elidedLabel(const QString &text, double maxWidth, int pixelSize);
    QPointF _projectAbsolute(const GeoPoint &point) const;
    QPointF _project(const GeoPoint &point, int copy) const;
    std::vector<int> _copiesForCamera() const;
    // Land point step by zoom and mode; provinces: nullopt when not drawn.
    int _worldStep() const;
    std::optional<int> _provinceStep() const;
    // The lowest anchor priority that is labelled (none: every anchor).
    std::optional<int> _labelThreshold() const;

private:
    void _drawGraticule(QPainter &canvas, const std::vector<int> &copies) const;
    void _drawRings(QPainter &canvas, const std::vector<int> &copies, const SharedGeoRings &rings, bool province) const;
    void _drawAnchors(QPainter &canvas, const std::vector<int> &copies) const;

    std::vector<QPolygonF> _gridLines(const std::vector<int> &copies) const;
    template <typename Visit>
    void _forEachRing(const std::vector<int> &copies, const SharedGeoRings &rings, int step, Visit visit) const;
    std::vector<MapScene::AnchorDot> _anchorDots(const std::vector<int> &copies) const;
    std::vector<MapScene::Label> _labels(const std::vector<int> &copies) const;
    QRectF _canvas() const { return QRectF(QPointF(0, 0), m_input.camera.size); }

    Input m_input;
    QPointF m_origin;
    double m_worldSize;
};
