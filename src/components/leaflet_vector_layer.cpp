#include "components/leaflet_vector_layer.h"

#include "components/leaflet_geo_cache.h"
#include "components/leaflet_map_card.h"
#include "components/leaflet_map_view.h"

#include <QCoreApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QDataStream>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <future>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// How far the cached pictures reach beyond the view on every side: a pan
// within it only moves them (a wider one costs memory in every picture).
constexpr int kCacheMargin = 192;
// Once the view comes this close to the edge of its base picture, the next
// picture is painted on a pool thread, so that a pan never waits for one.
// An arrow key's step (48) stays within it.
constexpr int kPaintAheadDistance = kCacheMargin / 3;
// A picture of the other mode is kept while the view stays this far inside it.
constexpr int kOtherModeMargin = 64;
// Labels and dots reach this far beyond their world copy's edges.
constexpr double kCopyOverhang = 48;

QRect _aroundView(const QRectF &view)
{
    return view.toAlignedRect().adjusted(-kCacheMargin, -kCacheMargin, kCacheMargin, kCacheMargin);
}

// Where the dots are painted: a whole world's width around the view's centre
// and its whole height (and at least the view and its margin), so that a pan
// within half a world moves them and paints none. Each node has one copy, the
// one nearest the view's centre, and the dots are small pictures of their
// own, so the area costs nothing where there are none.
QRect _dotsArea(const QRectF &view, double worldSize)
{
    const QRectF world(view.center().x() - worldSize / 2 - kCopyOverhang, -kCopyOverhang, worldSize + 2 * kCopyOverhang,
                       worldSize + 2 * kCopyOverhang);
    return (world | QRectF(_aroundView(view))).toAlignedRect();
}

// A camera whose canvas is exactly `rect` (world pixels at `zoom`).
MapCamera _cameraCovering(const QRect &rect, double zoom)
{
    MapCamera camera;
    camera.zoom = zoom;
    camera.size = rect.size();
    camera.center = camera.unproject(QRectF(rect).center());
    return camera;
}

// The copies of `copies` whose pixels can reach into `view`.
std::vector<int> _visibleCopies(const std::vector<int> &copies, double worldSize, const QRectF &view)
{
    std::vector<int> visible;
    for (const int copy : copies) {
        const double left = copy * worldSize - kCopyOverhang;
        const double right = (copy + 1) * worldSize + kCopyOverhang;
        if (right >= view.left() && left <= view.right())
            visible.push_back(copy);
    }
    return visible;
}

QRectF _boundsOf(const MapScene::NodeDot &node)
{
    return QRectF(node.center - QPointF(16, 16), QSizeF(32, 32));
}

// The dots in groups whose areas do not touch (nodes of one country share a
// point): each group is a small picture of its own, so that a frame never
// paints, uploads or blends one large, mostly clear picture. Within a group
// the dots keep their order.
std::vector<std::pair<QRectF, std::vector<MapScene::NodeDot>>> _dotGroups(const std::vector<MapScene::NodeDot> &dots)
{
    std::vector<std::pair<QRectF, std::vector<size_t>>> groups;
    for (size_t i = 0; i < dots.size(); ++i) {
        QRectF area = _boundsOf(dots[i]);
        std::vector<size_t> members{i};
        // Joins every group it touches, and again while the joined area grows into others.
        for (bool joined = true; joined;) {
            joined = false;
            for (auto group = groups.begin(); group != groups.end(); ++group) {
                if (group->first.intersects(area)) {
                    area |= group->first;
                    members.insert(members.end(), group->second.begin(), group->second.end());
                    groups.erase(group);
                    joined = true;
                    break;
                }
            }
        }
        std::sort(members.begin(), members.end());
        groups.emplace_back(area, std::move(members));
    }
    std::vector<std::pair<QRectF, std::vector<MapScene::NodeDot>>> result;
    for (const auto &[area, members] : groups) {
        std::vector<MapScene::NodeDot> list;
        for (const size_t i : members)
            list.push_back(dots[i]);
        result.emplace_back(area, std::move(list));
    }
    return result;
}

// What a group of dots looks like, wherever it lies: the colours of the
// style, and every dot's look and offset from the first one.
QByteArray _dotLook(const std::vector<MapScene::NodeDot> &dots, QPointF anchor, const _LeafletVectorPainter::Input &in,
                    qreal dpr)
{
    QByteArray look;
    QDataStream out(&look, QIODevice::WriteOnly);
    out << dpr << in.style.nodeOutline.rgba() << in.highlightColor.rgba();
    for (const MapScene::NodeDot &dot : dots)
        out << (dot.center - anchor) << dot.selected << dot.color.rgba();
    return look;
}

// A group's picture with its first dot at `anchor`, a whole device pixel.
struct _DotPicture
{
    QImage image;
    QPoint anchor;
};

_DotPicture _paintDots(const _LeafletVectorPainter &painter, const std::vector<MapScene::NodeDot> &dots, QPointF anchor,
                       qreal dpr)
{
    QRectF bounds;
    for (const MapScene::NodeDot &dot : dots)
        bounds |= _boundsOf(dot).translated(-anchor);
    const QPoint anchorPixel(int(std::ceil(-bounds.left() * dpr)), int(std::ceil(-bounds.top() * dpr)));
    const QSize pixels(anchorPixel.x() + int(std::ceil(bounds.right() * dpr)),
                       anchorPixel.y() + int(std::ceil(bounds.bottom() * dpr)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(QPointF(anchorPixel) / dpr - anchor);
    p.setRenderHint(QPainter::Antialiasing);
    painter.drawNodes(p, dots);
    return {std::move(image), anchorPixel};
}

// What the routes depend on: latencies change the node dots only, so a
// latency result does not repaint the (costly) dashed arcs.
struct _RouteKey
{
    std::vector<std::pair<QString, QString>> ends; // id and country of every node, in order
    std::optional<QString> selected;
    std::vector<int> copies;
    bool operator==(const _RouteKey &) const = default;
};

struct _BaseKey
{
    double zoom = 0;
    bool lightweight = false;
    MapStyle style;
    QColor highlight;
    const GeoRings *world = nullptr;
    const GeoRings *provinces = nullptr;
    qreal dpr = 1;
    std::optional<_RouteKey> routes; // detailed mode: the routes are part of the base
    _RouteKey markers; // where the node markers lie: labels keep clear of them
    bool operator==(const _BaseKey &) const = default;
};

// The labels are painted for exactly the view (so that none is cut at its
// edge or lies under its pills): again when the view moves, not for a
// latency result.
struct _LabelKey
{
    QRectF view; // world pixels
    double zoom = 0;
    bool lightweight = false;
    MapStyle style;
    std::vector<QRectF> keepOut;
    _RouteKey markers;
    qreal dpr = 1;
    bool operator==(const _LabelKey &) const = default;
};

struct _OverlayKey
{
    double zoom = 0;
    MapStyle style;
    QColor highlight;
    const MapNodeList *nodes = nullptr;
    std::optional<QString> selected;
    quint64 signature = 0;
    std::vector<int> copies; // the world copy of every node
    qreal dpr = 1;
    bool operator==(const _OverlayKey &) const = default;
};

// A base picture for `painter`'s canvas: sea, grid, land, anchors, labels
// and the routes (none in lightweight mode). Any thread: the painter is
// immutable and shares its outlines and nodes read-only.
struct _BasePicture
{
    QImage image;
    bool withRoutes = false;
};

// A picture of `size` logical pixels at the window's pixel ratio.
QImage _newImage(const QSize &size, QImage::Format format, qreal dpr)
{
    QImage image((QSizeF(size) * dpr).toSize(), format);
    image.setDevicePixelRatio(dpr);
    return image;
}

_BasePicture _paintBase(const _LeafletVectorPainter &painter, QSize size, qreal dpr)
{
    _BasePicture picture{_newImage(size, QImage::Format_RGB32, dpr), false};
    const std::vector<MapScene::Route> routes = painter.routes();
    QPainter p(&picture.image);
    painter.paintBase(p);
    if (!routes.empty()) {
        p.resetTransform();
        p.setRenderHint(QPainter::Antialiasing);
        painter.drawRoutes(p, routes);
        picture.withRoutes = true;
    }
    return picture;
}

// One cached picture: its texture node, what it shows and where (world pixels).
template <typename Key>
struct _Cached
{
    QSGImageNode *node = nullptr;
    Key key;
    QRect rect; // the picture
    QRect area; // what it was painted for: nothing else is drawn there
    std::vector<int> copies;
    bool valid = false;
};

} // namespace

// The layer's scene-graph node; the scene graph owns it and the textures.
// A transform node (the identity), not a bare QSGNode: the software renderer
// places children added to a bare node at the window's origin, as it keeps
// the position only of transform, clip, opacity and drawing nodes.
class _MapRootNode : public QSGTransformNode
{
public:
    ~_MapRootNode() override
    {
        // Cached pictures not in the tree at the moment are ours to delete.
        for (QSGImageNode *node : {baseDetailed.node, baseLight.node, labels.node}) {
            if (node && !node->parent())
                delete node;
        }
        dropDots();
        dropSpritesExcept({});
    }

    void dropDots()
    {
        for (const DotGroup &group : dotGroups) {
            if (group.node->parent())
                removeChildNode(group.node);
            delete group.node;
        }
        dotGroups.clear();
    }

    // After the groups were made again (their nodes no longer use the others).
    void dropSpritesExcept(const QSet<QByteArray> &looks)
    {
        for (auto sprite = sprites.begin(); sprite != sprites.end();) {
            if (looks.contains(sprite.key())) {
                ++sprite;
                continue;
            }
            delete sprite->texture;
            sprite = sprites.erase(sprite);
        }
    }

    _Cached<_BaseKey> baseDetailed;
    _Cached<_BaseKey> baseLight;
    _Cached<_OverlayKey> nodes; // what the dot groups show
    _Cached<_LabelKey> labels; // the names, painted for the view itself
    struct DotGroup
    {
        QSGImageNode *node = nullptr; // showing a sprite's texture, which it does not own
        QRectF rect; // world pixels
    };
    std::vector<DotGroup> dotGroups;
    // The painted groups by their look: the texture, and where the group's
    // first dot lies in it (device pixels).
    struct Sprite
    {
        QSGTexture *texture = nullptr;
        QPoint anchor;
        QSize pixels;
    };
    QHash<QByteArray, Sprite> sprites;

    // The next base picture, being painted on a pool thread ahead of a pan.
    struct PaintAhead
    {
        _BaseKey key;
        QRect rect;
        std::vector<int> copies;
        std::future<_BasePicture> picture;
    };
    std::optional<PaintAhead> ahead;
};

LeafletVectorLayer::LeafletVectorLayer(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    m_input.worldRings = std::make_shared<const GeoRings>();
    m_input.provinceRings = std::make_shared<const GeoRings>();
    m_input.nodes = std::make_shared<const MapNodeList>();
    m_input.highlightColor = QColor::fromRgba(0xFF18181B);
    setCache(&_GeoCache::shared());
    // Made inside its map view from C++: no parent change follows.
    _followMap();
}

void LeafletVectorLayer::setCache(_GeoCache *cache)
{
    disconnect(m_cacheConnection);
    m_cache = cache;
    if (m_cache)
        m_cacheConnection = connect(m_cache, &_GeoCache::ringsChanged, this, &LeafletVectorLayer::_readRings);
    _readRings();
}

LeafletVectorLayer::~LeafletVectorLayer() = default;

void LeafletVectorLayer::setSnapshot(MapSnapshotSelector *snapshot)
{
    if (snapshot == m_snapshot)
        return;
    if (m_snapshot)
        disconnect(m_snapshot, nullptr, this, nullptr);
    m_snapshot = snapshot;
    if (m_snapshot)
        connect(m_snapshot, &MapSnapshotSelector::valueChanged, this, &LeafletVectorLayer::_readSnapshot);
    _readSnapshot();
    Q_EMIT snapshotChanged();
}

void LeafletVectorLayer::_readSnapshot()
{
    if (!m_snapshot)
        return;
    const _MapSnapshot &value = m_snapshot->value();
    setNodes(value.nodes, value.selectedNodeId, value.signature);
}

void LeafletVectorLayer::setGeoReady(bool ready)
{
    if (ready == m_geoReady)
        return;
    m_geoReady = ready;
    _readRings();
    Q_EMIT geoReadyChanged();
}

void LeafletVectorLayer::_readRings()
{
    if (m_explicitRings)
        return;
    const SharedGeoRings world = m_geoReady && m_cache ? m_cache->worldRings() : nullptr;
    const SharedGeoRings provinces = m_geoReady && m_cache ? m_cache->provinceRings() : nullptr;
    if (world == m_input.worldRings && provinces == m_input.provinceRings)
        return;
    const SharedGeoRings empty = std::make_shared<const GeoRings>();
    m_input.worldRings = world ? world : empty;
    m_input.provinceRings = provinces ? provinces : empty;
    _changed();
}

void LeafletVectorLayer::setLightweight(bool lightweight)
{
    if (lightweight == m_input.lightweight)
        return;
    m_input.lightweight = lightweight;
    _changed();
    Q_EMIT lightweightChanged();
}

void LeafletVectorLayer::setHighlightColor(const QColor &color)
{
    if (color == m_input.highlightColor)
        return;
    m_input.highlightColor = color;
    _changed();
    Q_EMIT highlightColorChanged();
}

void LeafletVectorLayer::setDarkStyle(bool dark)
{
    if (dark == m_darkStyle)
        return;
    m_darkStyle = dark;
    m_input.style = m_darkStyle ? MapStyle::dark(m_surfaceColor) : MapStyle::light();
    _changed();
    Q_EMIT styleChanged();
}

void LeafletVectorLayer::setSurfaceColor(const QColor &color)
{
    if (color == m_surfaceColor)
        return;
    m_surfaceColor = color;
    if (m_darkStyle) {
        m_input.style = MapStyle::dark(m_surfaceColor);
        _changed();
    }
    Q_EMIT styleChanged();
}

void LeafletVectorLayer::setRings(SharedGeoRings world, SharedGeoRings provinces)
{
    m_explicitRings = true;
    m_input.worldRings = world ? world : std::make_shared<const GeoRings>();
    m_input.provinceRings = provinces ? provinces : std::make_shared<const GeoRings>();
    _changed();
}

void LeafletVectorLayer::setNodes(SharedMapNodes nodes, std::optional<QString> selectedNodeId, quint64 signature)
{
    const SharedMapNodes list = nodes ? nodes : std::make_shared<const MapNodeList>();
    if (list == m_input.nodes && selectedNodeId == m_input.selectedNodeId && signature == m_input.signature)
        return;
    m_input.nodes = list;
    m_input.selectedNodeId = std::move(selectedNodeId);
    m_input.signature = signature;
    _changed();
}

QVariantList LeafletVectorLayer::keepOut() const
{
    QVariantList rects;
    for (const QRectF &rect : m_input.keepOut)
        rects << rect;
    return rects;
}

void LeafletVectorLayer::setKeepOut(const QVariantList &rects)
{
    std::vector<QRectF> list;
    for (const QVariant &rect : rects)
        list.push_back(rect.toRectF());
    if (list == m_input.keepOut)
        return;
    m_input.keepOut = std::move(list);
    update();
    Q_EMIT keepOutChanged();
}

_LeafletVectorPainter LeafletVectorLayer::painter() const
{
    _LeafletVectorPainter::Input input = m_input;
    if (auto *map = qobject_cast<LeafletMapView *>(m_map.data()))
        input.camera = map->camera();
    else
        input.camera.size = size();
    return _LeafletVectorPainter(input);
}

void LeafletVectorLayer::_changed()
{
    update();
}

void LeafletVectorLayer::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemParentHasChanged || change == ItemSceneChange)
        _followMap();
    QQuickItem::itemChange(change, value);
}

void LeafletVectorLayer::_followMap()
{
    auto *map = qobject_cast<LeafletMapView *>(parentItem());
    if (static_cast<QQuickItem *>(map) == m_map.data())
        return;
    disconnect(m_mapConnection);
    m_map = map;
    if (map)
        m_mapConnection = connect(map, &LeafletMapView::cameraChanged, this, &LeafletVectorLayer::_changed);
    update();
}

void LeafletVectorLayer::releaseResources()
{
    // The scene graph drops our node with its textures; nothing else to free.
}

QSGNode *LeafletVectorLayer::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    QQuickWindow *win = window();
    if (!win || width() <= 0 || height() <= 0) {
        delete oldNode;
        return nullptr;
    }
    auto *root = static_cast<_MapRootNode *>(oldNode);
    if (!root)
        root = new _MapRootNode;

    const PaintCounts countsBefore = m_counts;
    const _LeafletVectorPainter view = painter();
    const _LeafletVectorPainter::Input &in = view.input();
    const QRectF viewRect = in.camera.pixelBounds();
    const qreal dpr = win->effectiveDevicePixelRatio();
    const double worldSize = in.camera.worldSize();
    const std::vector<int> viewCopies = _visibleCopies(view._copiesForCamera(), worldSize, viewRect);

    // A painter for a canvas `rect` that shows the same picture as `view`.
    const auto painterFor = [&](const QRect &rect) {
        _LeafletVectorPainter::Input input = in;
        input.camera = _cameraCovering(rect, in.camera.zoom);
        input.copyLongitude = in.camera.center.longitude;
        input.labelsInBase = false;
        return _LeafletVectorPainter(input);
    };
    const auto textureNode = [&](QSGImageNode *&node, const QImage &image, QQuickWindow::CreateTextureOptions options) {
        if (!node) {
            node = win->createImageNode();
            node->setOwnsTexture(true);
            node->setFiltering(QSGTexture::Linear);
        }
        node->setTexture(win->createTextureFromImage(image, options));
        node->setSourceRect(QRectF(QPointF(0, 0), image.size()));
    };

    // Every node's world copy, for the routes and the dots.
    std::vector<int> nodeCopies;
    for (const MapNode &node : *in.nodes)
        nodeCopies.push_back(view.nodeCopy(GeoHelpers::coordForIso(node.iso)));

    // Base: sea, grid, land, anchors, labels and, in detailed mode, routes.
    // The routes are painted into the base (they come right after it in
    // paint order and change about as rarely), which saves a picture.
    _BaseKey baseKey{in.camera.zoom, in.lightweight, in.style, in.highlightColor, in.worldRings.get(),
                     in.provinceRings.get(), dpr, std::nullopt};
    baseKey.markers = _RouteKey{{}, in.selectedNodeId, nodeCopies};
    baseKey.markers.ends.reserve(in.nodes->size());
    for (const MapNode &node : *in.nodes)
        baseKey.markers.ends.emplace_back(node.id, node.iso);
    if (!in.lightweight)
        baseKey.routes = baseKey.markers;
    _Cached<_BaseKey> &base = in.lightweight ? root->baseLight : root->baseDetailed;
    _Cached<_BaseKey> &otherBase = in.lightweight ? root->baseDetailed : root->baseLight;
    const auto covers = [&](const QRect &rect, const std::vector<int> &copies) {
        return QRectF(rect).contains(viewRect) && _visibleCopies(copies, worldSize, viewRect) == viewCopies;
    };
    const auto store = [&](_BasePicture picture, const _BaseKey &key, const QRect &rect, std::vector<int> copies) {
        _Cached<_BaseKey> &slot = key.lightweight ? root->baseLight : root->baseDetailed;
        textureNode(slot.node, picture.image, {});
        slot.key = key;
        slot.rect = rect;
        slot.copies = std::move(copies);
        slot.valid = true;
        ++m_counts.base;
        if (picture.withRoutes)
            ++m_counts.routes;
    };
    // Where a picture painted at its own zoom lies at the current one.
    const auto scaledRect = [&](const _Cached<_BaseKey> &cached) {
        const double scale = std::exp2(in.camera.zoom - cached.key.zoom);
        return QRectF(QPointF(cached.rect.topLeft()) * scale, QSizeF(cached.rect.size()) * scale);
    };
    // While the picture for the view is painted ahead, the frame shows the
    // picture it has (either mode's, scaled to the zoom; of another colour or
    // selection for a moment), so that no frame waits for a whole picture.
    const auto standIn = [&]() -> _Cached<_BaseKey> * {
        _Cached<_BaseKey> *best = nullptr;
        double bestShare = 0;
        for (_Cached<_BaseKey> *cached : {&base, &otherBase}) {
            if (!cached->valid || !cached->node)
                continue;
            const QRectF shown = scaledRect(*cached) & viewRect;
            const double share = shown.width() * shown.height();
            if (share > bestShare) {
                best = cached;
                bestShare = share;
            }
        }
        return best;
    };
    bool baseValid = base.valid && base.key == baseKey && covers(base.rect, base.copies);
    // A picture painted ahead is taken once it is ready; one for another key
    // (the view changed again while it was painted) serves as the stand-in
    // of its mode until the next one is ready. Only with nothing to show at
    // all does a frame wait for it.
    if (std::optional<_MapRootNode::PaintAhead> &ahead = root->ahead) {
        const bool usable = ahead->key == baseKey && covers(ahead->rect, ahead->copies);
        const bool ready = ahead->picture.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        if (ready || (usable && !baseValid && !standIn())) {
            store(ahead->picture.get(), ahead->key, ahead->rect, std::move(ahead->copies));
            ++m_counts.baseAhead;
            baseValid = base.valid && base.key == baseKey && covers(base.rect, base.copies);
            ahead.reset();
        }
    }
    // The painter for the picture around the view, and the picture's rect.
    const auto canvasAroundView = [&] {
        _LeafletVectorPainter canvasPainter = painterFor(_aroundView(viewRect));
        const QRect rect = QRectF(canvasPainter.input().camera.pixelBounds()).toAlignedRect();
        return std::pair{std::move(canvasPainter), rect};
    };
    // Paints the picture around the view on a pool thread; the frame after
    // it is ready shows it.
    const auto paintAhead = [&] {
        const auto [canvasPainter, rect] = canvasAroundView();
        std::packaged_task<_BasePicture()> paint([canvasPainter, size = rect.size(), dpr, layer = QPointer<LeafletVectorLayer>(this)] {
            _BasePicture picture = _paintBase(canvasPainter, size, dpr);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [layer] {
                if (layer)
                    layer->update();
            }, Qt::QueuedConnection);
            return picture;
        });
        root->ahead = _MapRootNode::PaintAhead{baseKey, rect, canvasPainter._copiesForCamera(), paint.get_future()};
        ++m_counts.aheadStarted;
        QThreadPool::globalInstance()->start([paint = std::make_shared<std::packaged_task<_BasePicture()>>(std::move(paint))] {
            (*paint)();
        });
    };
    _Cached<_BaseKey> *shown = &base;
    if (!baseValid) {
        shown = standIn();
        if (!shown) {
            // The first picture (or one after a jump far away): painted in the frame.
            const auto [canvasPainter, rect] = canvasAroundView();
            store(_paintBase(canvasPainter, rect.size(), dpr), baseKey, rect, canvasPainter._copiesForCamera());
            shown = &base;
        } else if (!root->ahead) {
            paintAhead();
        }
    } else if (!root->ahead
               && !QRectF(base.rect).contains(viewRect.adjusted(-kPaintAheadDistance, -kPaintAheadDistance,
                                                                kPaintAheadDistance, kPaintAheadDistance))) {
        // Close to the edge: the next picture is painted before the view gets there.
        paintAhead();
    }
    // A picture of the other mode is kept while it still fits the view, so
    // that a short drag does not paint the detailed picture again.
    if (otherBase.valid && shown != &otherBase
        && !(otherBase.key.zoom == in.camera.zoom
             && QRectF(otherBase.rect).contains(viewRect.adjusted(-kOtherModeMargin, -kOtherModeMargin, kOtherModeMargin,
                                                                  kOtherModeMargin)))) {
        if (otherBase.node && otherBase.node->parent())
            root->removeChildNode(otherBase.node);
        delete otherBase.node;
        otherBase = {};
    }

    // Labels: one clear picture of the view's size.
    const _LabelKey labelKey{viewRect, in.camera.zoom, in.lightweight, in.style, in.keepOut, baseKey.markers, dpr};
    _Cached<_LabelKey> &labels = root->labels;
    if (!(labels.valid && labels.key == labelKey)) {
        const std::vector<MapScene::Label> list = view.labels();
        QImage image = _newImage(viewRect.size().toSize(), QImage::Format_ARGB32_Premultiplied, dpr);
        image.fill(Qt::transparent);
        if (!list.empty()) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            view.drawLabels(p, list);
        }
        textureNode(labels.node, image, QQuickWindow::TextureHasAlphaChannel);
        labels.key = labelKey;
        labels.rect = viewRect.toAlignedRect();
        labels.valid = true;
    }

    // Node dots: one small picture per group, taken from the sprites when a
    // group of the same look was painted before (a latency result repaints
    // one group, a zoom step or a pan none).
    const _OverlayKey overlayKey{in.camera.zoom, in.style, in.highlightColor, in.nodes.get(), in.selectedNodeId,
                                 in.signature, nodeCopies, dpr};
    _Cached<_OverlayKey> &dots = root->nodes;
    if (!(dots.valid && dots.key == overlayKey && QRectF(dots.area).contains(viewRect))) {
        const QRect around = _dotsArea(viewRect, worldSize);
        const _LeafletVectorPainter canvasPainter = painterFor(around);
        const QPointF origin = canvasPainter.input().camera.pixelOrigin();
        dots.key = overlayKey;
        dots.valid = true;
        dots.area = QRectF(origin, around.size()).toAlignedRect();
        root->dropDots();
        QSet<QByteArray> used;
        for (const auto &[area, list] : _dotGroups(canvasPainter.nodeDots())) {
            const QPointF anchor = list.front().center;
            const QByteArray look = _dotLook(list, anchor, in, dpr);
            used.insert(look);
            auto sprite = root->sprites.find(look);
            if (sprite == root->sprites.end()) {
                const _DotPicture picture = _paintDots(canvasPainter, list, anchor, dpr);
                QSGTexture *texture = win->createTextureFromImage(picture.image, QQuickWindow::TextureHasAlphaChannel);
                sprite = root->sprites.insert(look, {texture, picture.anchor, picture.image.size()});
                ++m_counts.dotPictures;
            }
            // The anchor on a whole device pixel: the sprite is then a plain copy.
            const QPoint anchorPixel = ((origin + anchor) * dpr).toPoint();
            const QRectF rect(QPointF(anchorPixel - sprite->anchor) / dpr, QSizeF(sprite->pixels) / dpr);
            QSGImageNode *node = win->createImageNode();
            node->setOwnsTexture(false);
            node->setFiltering(QSGTexture::Linear);
            node->setTexture(sprite->texture);
            root->dotGroups.push_back({node, rect});
        }
        root->dropSpritesExcept(used);
        ++m_counts.nodes;
    }

    // The tree in paint order, each picture placed where the view shows it.
    while (QSGNode *child = root->firstChild())
        root->removeChildNode(child);
    // Only the part inside the layer is placed: the pictures reach beyond the
    // view, and clipping is not left to the items around.
    const QRectF bounds(QPointF(0, 0), size());
    const auto place = [&](QSGImageNode *node, QRectF rect) {
        if (!node || rect.isEmpty() || !node->texture())
            return;
        // On whole device pixels: a picture then is a plain copy, where a
        // fraction of a pixel would make every frame a filtered one (the
        // software renderer takes many times longer for it).
        const QPointF offset = rect.topLeft() - viewRect.topLeft();
        const QRectF target(QPointF(std::round(offset.x() * dpr), std::round(offset.y() * dpr)) / dpr, rect.size());
        const QRectF shown = target & bounds;
        if (shown.isEmpty())
            return;
        const QSize pixels = node->texture()->textureSize();
        const double sx = pixels.width() / target.width();
        const double sy = pixels.height() / target.height();
        node->setRect(shown);
        node->setSourceRect(QRectF((shown.left() - target.left()) * sx, (shown.top() - target.top()) * sy,
                                   shown.width() * sx, shown.height() * sy));
        root->appendChildNode(node);
    };
    place(shown->node, scaledRect(*shown));
    place(labels.node, viewRect);
    for (const _MapRootNode::DotGroup &group : root->dotGroups)
        place(group.node, group.rect);
#ifdef __GLIBC__
    // Painting a whole picture churns through many small blocks on the
    // render thread, whose heap glibc would keep at its peak; a picture is
    // painted only when the zoom changes or the view leaves it (not for the
    // small dot pictures of a latency result).
    if (!in.lightweight && m_counts.base != countsBefore.base)
        ::malloc_trim(0);
#endif
    return root;
}
