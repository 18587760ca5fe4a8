/*
 * Works out what a world map looks like for one camera and draws it with QPainter. Geographic
 * points go through the camera's projection less its pixel origin, which gives canvas coordinates,
 * and world content is repeated for the copies of the world near the view. One set of const
 * methods turns the input into plain lists of lines, rings, dots, labels and routes; scene()
 * returns these lists, while the paint methods build the same lists and stroke them. Labels depend
 * on the node dots, since they keep clear of them. Projected outlines are shared between painters
 * through a mutex-guarded cache, and the zoom decides how much detail is kept.
 */
#include "components/leaflet_vector_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMutex>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Built with fromRgba because constructing a QColor straight from a 32-bit value ignores its alpha
// byte.
QColor _argb(quint32 value)
{
    return QColor::fromRgba(value);
}

// Replaces the alpha instead of multiplying it: a colour already at 0.5 given 0.3 ends at 0.3.
QColor _withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// Rounds halves away from zero, like the rest of the map's copy arithmetic.
int _roundAway(double value)
{
    return int(std::round(value));
}

// The rings in a world one unit wide, with their bounds: projected once per
// ring list and shared by every painter that draws it. Single precision
// halves the list (the outlines have over a hundred thousand points) and is
// a thousandth of a pixel at the deepest zoom.
struct _UnitPoint
{
    float x = 0;
    float y = 0;
};
struct _UnitRing
{
    std::vector<_UnitPoint> points;
    // Left null for an empty ring; _forEachRing skips such a ring by its point count before it
    // looks at the bounds.
    QRectF bounds;
};
using _UnitRings = std::vector<_UnitRing>;

// Looks the list up by pointer identity, so an equal list at another address is projected again.
// The cache holds its key weakly and its result strongly: a dropped list's projection stays until
// the next call clears it out. Projecting happens under the lock, so two threads asking for the
// same list do the work once. The pointer must not be null; the constructor sees to that.
std::shared_ptr<const _UnitRings> _unitRings(const SharedGeoRings &rings)
{
    static QMutex mutex;
    static std::vector<std::pair<std::weak_ptr<const GeoRings>, std::shared_ptr<const _UnitRings>>> cache;
    QMutexLocker lock(&mutex);
    std::erase_if(cache, [](const auto &entry) { return entry.first.expired(); });
    for (const auto &[key, value] : cache) {
        if (key.lock() == rings)
            return value;
    }
    auto unit = std::make_shared<_UnitRings>();
    unit->reserve(rings->size());
    for (const GeoRing &ring : *rings) {
        _UnitRing projected;
        projected.points.reserve(ring.size());
        // Starts inside out, so the first point sets all four bounds. An empty ring would keep
        // these values, hence the test after the loop.
        double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
        for (const GeoPoint &point : ring) {
            const QPointF p = MapCamera::unitProject(point);
            projected.points.push_back({float(p.x()), float(p.y())});
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        if (!ring.empty())
            projected.bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
        unit->push_back(std::move(projected));
    }
    cache.emplace_back(rings, unit);
    return unit;
}

// The upper limits are inclusive: 200 ms still gets the first band and 201 ms the second. No value
// and a negative value have separate greys, and the negative test must come before the 200 ms one,
// which would match it too.
QColor _latencyColor(const std::optional<int> &latencyMs)
{
    if (!latencyMs)
        return _argb(0xFF9A9AA0);
    if (*latencyMs < 0)
        return _argb(0xFF8E8E93);
    if (*latencyMs <= 200)
        return _argb(0xFF166534);
    if (*latencyMs <= 300)
        return _argb(0xFFFF9F0A);
    return _argb(0xFFFF453A);
}

QFont _labelFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Bold);
    return font;
}

// Half open: the left and top edges count as inside, the right and bottom ones do not. The margin
// widens the canvas on all four sides, so that things centred just outside it are still kept.
bool _inside(const QPointF &point, const QRectF &canvas, double margin)
{
    return point.x() >= canvas.left() - margin && point.x() < canvas.right() + margin && point.y() >= canvas.top() - margin
        && point.y() < canvas.bottom() + margin;
}

} // namespace

// The values are matched to the MapStyle fields by position, so a field added or moved there must
// be followed here and in dark().
MapStyle MapStyle::light()
{
    return {
        _argb(0xFFF7F9FB),
        _withOpacity(_argb(0xFFE8ECF0), 0.85),
        _withOpacity(_argb(0xFFE2E6EA), 0.80),
        _withOpacity(_argb(0xFFC9D0D7), 0.94),
        _withOpacity(_argb(0xFFE2E6EA), 0.48),
        _withOpacity(_argb(0xFFC9D0D7), 0.88),
        _withOpacity(Qt::white, 0.88),
        _withOpacity(Qt::white, 0.78),
        _withOpacity(_argb(0xFFC9D0D7), 0.50),
        _argb(0xFF3A3A3C),
        _withOpacity(Qt::white, 0.78),
        Qt::white,
    };
}

MapStyle MapStyle::dark(const QColor &surface)
{
    const QColor sea = surface.rgb();
    const auto towardWhite = [&sea](double share, double opacity) {
        QColor mixed = QColor::fromRgbF(sea.redF() + (1 - sea.redF()) * float(share),
                                        sea.greenF() + (1 - sea.greenF()) * float(share),
                                        sea.blueF() + (1 - sea.blueF()) * float(share));
        return _withOpacity(mixed, opacity);
    };
    return {
        sea,
        towardWhite(0.07, 0.85),
        towardWhite(0.13, 0.80),
        towardWhite(0.26, 0.94),
        towardWhite(0.13, 0.48),
        towardWhite(0.26, 0.88),
        _withOpacity(sea, 0.88),
        _withOpacity(sea.darker(115), 0.82),
        towardWhite(0.30, 0.50),
        _argb(0xFFE4E4E7),
        _withOpacity(sea, 0.78),
        Qt::white,
    };
}

// The ranks are tied to the steps in _labelThreshold(): 90 lets through 100, 72 adds 75, 52 adds
// 55, 32 adds 35, and the codes with a hyphen (28) come in when there is no threshold. Changing a
// rank here can move its labels to another zoom, and also affects label width, font size and the
// anchor dots of the lightweight mode.
int _anchorPriority(const QString &iso)
{
    static const QStringList top{"CN", "US", "RU", "GB", "DE", "FR", "JP", "IN", "BR", "AU"};
    static const QStringList high{"HK", "SG", "KR", "TW", "CA", "ES", "IT", "NL", "TR", "AE", "ZA", "MX"};
    static const QStringList middle{"MY", "TH", "VN", "PH", "ID", "PK", "BD", "SA", "CH", "SE",
                                    "NO", "PL", "AR", "CL", "CO", "NZ", "EG", "NG", "KE"};
    if (top.contains(iso))
        return 100;
    if (high.contains(iso))
        return 75;
    if (middle.contains(iso))
        return 55;
    if (iso.contains(u'-'))
        return 28;
    return 35;
}

double _labelWidth(const RegionAnchor &anchor)
{
    const int priority = _anchorPriority(anchor.iso);
    if (priority > 89)
        return 92;
    if (priority < 70)
        return 76;
    return 84;
}

// The origin and world size are read from m_input because input has been moved from by then, which
// needs m_input to be declared before them. Null lists become empty ones here, so the other
// methods dereference them without a test.
_LeafletVectorPainter::_LeafletVectorPainter(Input input)
    : m_input(std::move(input))
    , m_origin(m_input.camera.pixelOrigin())
    , m_worldSize(m_input.camera.worldSize())
{
    if (!m_input.worldRings)
        m_input.worldRings = std::make_shared<const GeoRings>();
    if (!m_input.provinceRings)
        m_input.provinceRings = std::make_shared<const GeoRings>();
    if (!m_input.nodes)
        m_input.nodes = std::make_shared<const MapNodeList>();
}

// The outlines and nodes are compared as pointers, not by content: a new list with equal nodes
// counts as a change, which keeps the test cheap however long the lists are.
bool _LeafletVectorPainter::shouldRepaint(const _LeafletVectorPainter &old) const
{
    const Input &a = m_input;
    const Input &b = old.m_input;
    return !(a.camera == b.camera && a.worldRings == b.worldRings && a.provinceRings == b.provinceRings && a.nodes == b.nodes
             && a.selectedNodeId == b.selectedNodeId && a.highlightColor == b.highlightColor && a.signature == b.signature
             && a.lightweight == b.lightweight && a.style == b.style && a.keepOut == b.keepOut
             && a.labelsInBase == b.labelsInBase);
}

GeoPoint _LeafletVectorPainter::_shifted(const GeoPoint &point, int copy)
{
    if (copy == 0)
        return point;
    return {point.latitude, point.longitude + 360.0 * copy};
}

// Tells how many whole turns bring the point closest to the given longitude. For a point at 170
// and a longitude of -175, -345 / 360 rounds to -1, and 170 - 360 = -190 lies 15 degrees away
// instead of 345.
int _LeafletVectorPainter::_copyNearestLongitude(const GeoPoint &point, double longitude)
{
    return _roundAway((longitude - point.longitude) / 360.0);
}

QPointF _LeafletVectorPainter::_projectAbsolute(const GeoPoint &point) const
{
    return m_input.camera.project(point) - m_origin;
}

QPointF _LeafletVectorPainter::_project(const GeoPoint &point, int copy) const
{
    return _projectAbsolute(_shifted(point, copy));
}

// Copy k spans x0 + k * width to x1 + k * width, and is taken if that span touches the view
// widened by the margin. With a world from 0 to 1024, a view from 900 to 1300 and a margin of 160,
// kMin is ceil(-0.28) = 0 and kMax is floor(1.43) = 1, so copies 0 and 1 are drawn. The clamp to
// two copies either side of the centre limits the work to five when the world is tiny.
std::vector<int> _LeafletVectorPainter::_copiesForCamera() const
{
    const double x0 = m_input.camera.project({0, -180}).x();
    const double x1 = m_input.camera.project({0, 180}).x();
    const double width = x1 - x0;
    const int centerCopy = _roundAway(m_input.camera.center.longitude / 360.0);
    if (width > 0) {
        const double margin = m_input.lightweight ? 48 : 160;
        const QRectF bounds = m_input.camera.pixelBounds();
        const int kMin = int(std::ceil((bounds.left() - margin - x1) / width));
        const int kMax = int(std::floor((bounds.right() + margin - x0) / width));
        if (kMax >= kMin) {
            std::vector<int> copies;
            for (int k = std::max(kMin, centerCopy - 2); k <= std::min(kMax, centerCopy + 2); ++k)
                copies.push_back(k);
            return copies;
        }
    }
    return {centerCopy};
}

// The stride through a ring's points: 3 keeps one point in three. Low zooms take longer strides,
// since neighbouring points fall close together there.
int _LeafletVectorPainter::_worldStep() const
{
    const double zoom = m_input.camera.zoom;
    if (m_input.lightweight)
        return zoom < 3 ? 10 : 6;
    if (zoom < 2.2)
        return 3;
    return zoom < 3 ? 2 : 1;
}

// No value means that provinces are not drawn at all, which paintBase() and scene() both test
// before they touch the province rings.
std::optional<int> _LeafletVectorPainter::_provinceStep() const
{
    const double zoom = m_input.camera.zoom;
    if (m_input.lightweight || zoom < 3)
        return std::nullopt;
    if (zoom < 3.4)
        return 8;
    return zoom < 4.2 ? 4 : 1;
}

// The lowest priority that still gets a label. No value means no lower limit, not that labels are
// off.
std::optional<int> _LeafletVectorPainter::_labelThreshold() const
{
    const double zoom = m_input.camera.zoom;
    if (m_input.lightweight || zoom < 2.2)
        return 90;
    if (zoom < 2.8)
        return 72;
    if (zoom < 3.4)
        return 52;
    if (zoom < 4.2)
        return 32;
    return std::nullopt;
}

// Parallels run from -180 to 180, so those of neighbouring copies meet end to end. Lines are
// sampled every 10 or 5 degrees instead of by their two ends, so they follow whatever curve the
// projection gives.
std::vector<QPolygonF> _LeafletVectorPainter::_gridLines(const std::vector<int> &copies) const
{
    static const std::vector<double> detailedLatitudes{-60, -30, 0, 30, 60};
    static const std::vector<double> lightLatitudes{-60, 0, 60};
    static const std::vector<double> lightLongitudes{-120, -60, 0, 60, 120};
    std::vector<double> detailedLongitudes;
    for (int lon = -150; lon <= 150; lon += 30)
        detailedLongitudes.push_back(lon);
    const auto &latitudes = m_input.lightweight ? lightLatitudes : detailedLatitudes;
    const auto &longitudes = m_input.lightweight ? lightLongitudes : detailedLongitudes;

    std::vector<QPolygonF> lines;
    for (const int copy : copies) {
        for (const double latitude : latitudes) {
            QPolygonF line;
            for (int lon = -180; lon <= 180; lon += 10)
                line << _project({latitude, double(lon)}, copy);
            lines.push_back(std::move(line));
        }
        for (const double longitude : longitudes) {
            QPolygonF line;
            for (int lat = -80; lat <= 80; lat += 5)
                line << _project({double(lat), longitude}, copy);
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// Scales the shared unit rings to the current zoom, moves them to each copy and hands the visitor
// one finished path per ring. Rings with fewer than three points enclose nothing and are skipped.
// The visitor receives the path as an rvalue and may keep it.
template <typename Visit>
void _LeafletVectorPainter::_forEachRing(const std::vector<int> &copies, const SharedGeoRings &rings, int step,
                                         Visit visit) const
{
    if (rings->empty())
        return;
    const std::shared_ptr<const _UnitRings> unit = _unitRings(rings);
    const double scale = m_worldSize;
    // Rings wholly outside the canvas leave no pixel; they are not built.
    const QRectF visible = _canvas().adjusted(-2, -2, 2, 2);
    for (const int copy : copies) {
        const QPointF offset(copy * scale - m_origin.x(), -m_origin.y());
        for (const _UnitRing &ring : *unit) {
            const qsizetype n = qsizetype(ring.points.size());
            if (n < 3)
                continue;
            const QRectF bounds(ring.bounds.topLeft() * scale + offset, ring.bounds.size() * scale);
            if (bounds.right() < visible.left() || bounds.left() > visible.right() || bounds.bottom() < visible.top()
                || bounds.top() > visible.bottom())
                continue;
            // Thins a ring only when at least four points remain: 11 points at step 3 give indices
            // 0, 3, 6 and 9, but 9 points are kept whole, as a small island would otherwise lose
            // its shape.
            const qsizetype e = 3 * step < n ? step : 1;
            QPolygonF path;
            path.reserve(n / e + 2);
            const auto place = [&](const _UnitPoint &point) { return QPointF(point.x, point.y) * scale + offset; };
            for (qsizetype i = 0; i < n; i += e)
                path << place(ring.points[size_t(i)]);
            // The stride can miss the last point, which would cut off the ring's end. With 11
            // points and step 3, index 10 is added here; with 10 points, index 9 has been taken
            // already.
            if ((n - 1) % e != 0)
                path << place(ring.points[size_t(n - 1)]);
            visit(std::move(path));
        }
    }
}

std::vector<MapScene::AnchorDot> _LeafletVectorPainter::_anchorDots(const std::vector<int> &copies) const
{
    std::vector<MapScene::AnchorDot> dots;
    const QRectF canvas = _canvas();
    for (const int copy : copies) {
        for (const RegionAnchor &anchor : GeoHelpers::regionAnchors()) {
            const int priority = _anchorPriority(anchor.iso);
            if (m_input.lightweight && priority < 75)
                continue;
            const QPointF point = _project(anchor.point, copy);
            if (!_inside(point, canvas, 72))
                continue;
            dots.push_back({anchor.iso, copy, point, priority == 100 ? 3.5 : 2.6});
        }
    }
    return dots;
}

// Drops one character at a time from the end until the text and the dots fit. If not even one
// character fits, the dots are returned though they may be wider than maxWidth. The measuring font
// must be the one drawLabels() uses, or the fit no longer holds.
QString _LeafletVectorPainter::_elidedLabel(const QString &text, double maxWidth, int pixelSize)
{
    const QFontMetricsF metrics(_labelFont(pixelSize));
    if (metrics.horizontalAdvance(text) <= maxWidth)
        return text;
    static const QString ellipsis = QStringLiteral("...");
    for (qsizetype length = text.size() - 1; length > 0; --length) {
        const QString candidate = text.left(length) + ellipsis;
        if (metrics.horizontalAdvance(candidate) <= maxWidth)
            return candidate;
    }
    return ellipsis;
}

// Places labels greedily: candidates go by priority, and each tries a box above its anchor, then
// one below. A placed box joins the taken ones, so later labels give way to it; a label with no
// free box is left out. The result therefore depends on the nodes and the keep-out rects as well
// as the camera.
std::vector<MapScene::Label> _LeafletVectorPainter::_labels(const std::vector<int> &copies) const
{
    struct Candidate
    {
        // Points into the table that regionAnchors() hands out and is used after the loop over it,
        // so that table must stay alive through the call.
        const RegionAnchor *anchor;
        int copy;
        QPointF point;
        int priority;
    };
    std::vector<Candidate> candidates;
    const std::optional<int> threshold = _labelThreshold();
    const QRectF canvas = _canvas();
    for (const int copy : copies) {
        for (const RegionAnchor &anchor : GeoHelpers::regionAnchors()) {
            // The placeholder for unknown countries is a place for nodes, not a name on the map.
            if (anchor.iso == QLatin1String("XX"))
                continue;
            const int priority = _anchorPriority(anchor.iso);
            if (threshold && priority < *threshold)
                continue;
            const QPointF point = _project(anchor.point, copy);
            if (!_inside(point, canvas, 72))
                continue;
            candidates.push_back({&anchor, copy, point, priority});
        }
    }
    // Higher priorities claim their room first; within one, table order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.priority > b.priority; });

    // Node markers lie over the labels: a label keeps clear of them.
    struct Marker
    {
        QPointF center;
        double radius;
    };
    std::vector<Marker> markers;
    std::vector<QRectF> taken;
    for (const MapScene::NodeDot &dot : nodeDots()) {
        // These radii cover what drawNodes() paints: a halo of 14 for the selected node, and a dot
        // of 4 with a 1 pixel outline for the others. Change them together.
        const double radius = dot.selected ? 14 : 5;
        markers.push_back({dot.center, radius});
        taken.emplace_back(dot.center.x() - radius, dot.center.y() - radius, 2 * radius, 2 * radius);
    }
    // The view's pills and buttons lie over the map as the markers do.
    taken.insert(taken.end(), m_input.keepOut.begin(), m_input.keepOut.end());
    const auto free = [&](const QRectF &box) {
        // Whole on the canvas: a label cut at the view's edge reads as another name.
        if (!canvas.contains(box))
            return false;
        // The extra pixel keeps neighbouring boxes from touching: two labels need a gap of at
        // least 1 between them.
        const QRectF padded = box.adjusted(-1, -1, 1, 1);
        return std::none_of(taken.begin(), taken.end(), [&](const QRectF &other) { return padded.intersects(other); });
    };

    std::vector<MapScene::Label> labels;
    for (const Candidate &candidate : candidates) {
        const double width = _labelWidth(*candidate.anchor);
        const QPointF p = candidate.point;
        // A marker on the anchor itself: the label stands on top of it, or hangs below it.
        double onPoint = 0;
        for (const Marker &marker : markers) {
            // The added pixel offsets the padding in free(). With a selected marker on an anchor
            // at y = 100, the upper box runs from 65 to 85 and pads to 86, just where the marker's
            // square starts. Without it the marker would block both boxes.
            if (QLineF(marker.center, p).length() < marker.radius)
                onPoint = std::max(onPoint, marker.radius + 1);
        }
        const double tops[] = {p.y() - 20 - onPoint, p.y() + std::max(onPoint, 4.0)};
        for (const double top : tops) {
            const QRectF box(p.x() - width / 2, top, width, 20);
            if (!free(box))
                continue;
            const int pixelSize = candidate.priority >= 80 ? 9 : 8;
            labels.push_back({candidate.anchor->iso, candidate.copy, box,
                              _elidedLabel(candidate.anchor->name, width - 10, pixelSize), pixelSize});
            taken.push_back(box);
            break;
        }
    }
    return labels;
}

// Goes the short way round and lifts the middle of the line northwards by 0.16 of its length in
// degrees, held between 7 and 24. From longitude 170 to -170, dLon is -340 + 360 = 20, so the arc
// runs on to 190 instead of jumping back at 180. The latitude clamp keeps the lifted part away
// from the pole.
std::vector<GeoPoint> _LeafletVectorPainter::_arcPoints(const GeoPoint &from, const GeoPoint &to)
{
    double dLon = to.longitude - from.longitude;
    if (dLon > 180)
        dLon -= 360;
    if (dLon < -180)
        dLon += 360;
    const double dLat = to.latitude - from.latitude;
    const double bulge = std::clamp(0.16 * std::sqrt(dLon * dLon + dLat * dLat), 7.0, 24.0);
    std::vector<GeoPoint> points;
    points.reserve(29);
    for (int i = 0; i <= 28; ++i) {
        const double t = i / 28.0;
        const double latitude = std::clamp(from.latitude + dLat * t + std::sin(std::numbers::pi * t) * bulge, -82.0, 82.0);
        points.push_back({latitude, from.longitude + dLon * t});
    }
    return points;
}

// Cuts the line into dashes of 10 with gaps of 8. The pattern carries over from one piece to the
// next: with pieces of 6 and 12, the first is drawn whole, and the second draws its first 4 and
// leaves 8 blank. A dash across a bend thus becomes two segments.
std::vector<QLineF> _LeafletVectorPainter::_dashSegments(const QPolygonF &points)
{
    std::vector<QLineF> dashes;
    if (points.size() < 2)
        return dashes;
    double remaining = 10;
    bool drawing = true;
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const QPointF a = points[i];
        const QPointF b = points[i + 1];
        const double length = QLineF(a, b).length();
        // Repeated points would divide by zero below.
        if (length == 0)
            continue;
        double walked = 0;
        while (walked < length) {
            const double step = std::min(remaining, length - walked);
            if (drawing)
                dashes.emplace_back(a + (b - a) * (walked / length), a + (b - a) * ((walked + step) / length));
            walked += step;
            remaining -= step;
            if (remaining <= 0) {
                drawing = !drawing;
                remaining = drawing ? 10 : 8;
            }
        }
    }
    return dashes;
}

// Draws a star: one arc from the origin to each other node that has a region code. The origin is
// the selected node, or the first candidate when nothing is selected or the selected node has a
// blank code. Arcs are not tested against the canvas, as one may cross it with both ends outside.
std::vector<MapScene::Route> _LeafletVectorPainter::routes() const
{
    std::vector<MapScene::Route> routes;
    if (m_input.lightweight)
        return routes;
    std::vector<const MapNode *> candidates;
    for (const MapNode &node : *m_input.nodes) {
        if (!node.iso.trimmed().isEmpty())
            candidates.push_back(&node);
    }
    if (candidates.size() < 2)
        return routes;
    const MapNode *origin = candidates.front();
    for (const MapNode *candidate : candidates) {
        if (m_input.selectedNodeId && candidate->id == *m_input.selectedNodeId) {
            origin = candidate;
            break;
        }
    }
    const GeoPoint originAnchor = GeoHelpers::coordForIso(origin->iso);
    const GeoPoint from = _shifted(originAnchor, nodeCopy(originAnchor));
    for (const MapNode *candidate : candidates) {
        if (candidate->id == origin->id)
            continue;
        const GeoPoint anchor = GeoHelpers::coordForIso(candidate->iso);
        // Picks the target's copy by the origin's longitude, not the view's centre, so the arc
        // takes the short way even where the target's own dot is shown in another copy.
        const GeoPoint to = _shifted(anchor, _copyNearestLongitude(anchor, from.longitude));
        MapScene::Route route;
        route.toNodeId = candidate->id;
        for (const GeoPoint &point : _arcPoints(from, to))
            route.arc << _projectAbsolute(point);
        route.dashes = _dashSegments(route.arc);
        routes.push_back(std::move(route));
    }
    return routes;
}

// A node appears in a single copy of the world, unlike the land and the anchors, which repeat.
// copyLongitude, when set, decides in place of the camera's centre.
int _LeafletVectorPainter::nodeCopy(const GeoPoint &point) const
{
    return _copyNearestLongitude(point, m_input.copyLongitude.value_or(m_input.camera.center.longitude));
}

// Nodes with a blank code are kept here, though routes() leaves them out. The margin of 48 exceeds
// the halo's radius of 14, so a marker that reaches into the canvas from outside is still drawn.
std::vector<MapScene::NodeDot> _LeafletVectorPainter::nodeDots() const
{
    std::vector<MapScene::NodeDot> dots;
    const QRectF canvas = _canvas();
    for (const MapNode &node : *m_input.nodes) {
        const GeoPoint anchor = GeoHelpers::coordForIso(node.iso);
        const QPointF point = _project(anchor, nodeCopy(anchor));
        if (!_inside(point, canvas, 48))
            continue;
        const bool selected = m_input.selectedNodeId && node.id == *m_input.selectedNodeId;
        dots.push_back({node.id, point, selected, _latencyColor(node.latencyMs)});
    }
    return dots;
}

MapScene _LeafletVectorPainter::scene() const
{
    MapScene scene;
    scene.copies = _copiesForCamera();
    scene.gridLines = _gridLines(scene.copies);
    _forEachRing(scene.copies, m_input.worldRings, _worldStep(),
                 [&](QPolygonF &&path) { scene.land.push_back({std::move(path), false}); });
    if (const std::optional<int> step = _provinceStep()) {
        _forEachRing(scene.copies, m_input.provinceRings, *step,
                     [&](QPolygonF &&path) { scene.land.push_back({std::move(path), true}); });
    }
    scene.anchorDots = _anchorDots(scene.copies);
    scene.labels = _labels(scene.copies);
    scene.routes = routes();
    scene.nodes = nodeDots();
    return scene;
}

// Paints the whole picture in one go. The copied input shares its lists, so the temporary painter
// costs little.
void _LeafletVectorPainter::paint(QPainter &canvas) const
{
    // The labels over the routes, under the node markers (as the layer shows them).
    Input withoutLabels = m_input;
    // Otherwise paintBase() would draw the labels under the routes, and they would be drawn a
    // second time below.
    withoutLabels.labelsInBase = false;
    _LeafletVectorPainter(withoutLabels).paintBase(canvas);
    paintRoutes(canvas);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setRenderHint(QPainter::TextAntialiasing);
    drawLabels(canvas, labels());
    canvas.restore();
    paintNodes(canvas);
}

// The order is the stacking order: the sea covers what was there, then come grid, land, provinces
// and anchors, with the labels last when they belong to the base.
void _LeafletVectorPainter::paintBase(QPainter &canvas) const
{
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.fillRect(_canvas(), m_input.style.sea);
    const std::vector<int> copies = _copiesForCamera();
    _drawGraticule(canvas, copies);
    _drawRings(canvas, copies, m_input.worldRings, false);
    if (_provinceStep())
        _drawRings(canvas, copies, m_input.provinceRings, true);
    _drawAnchors(canvas, copies);
    canvas.restore();
}

void _LeafletVectorPainter::paintRoutes(QPainter &canvas) const
{
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    drawRoutes(canvas, routes());
    canvas.restore();
}

void _LeafletVectorPainter::paintNodes(QPainter &canvas) const
{
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    drawNodes(canvas, nodeDots());
    canvas.restore();
}

void _LeafletVectorPainter::_drawGraticule(QPainter &canvas, const std::vector<int> &copies) const
{
    canvas.setPen(QPen(m_input.style.grid, 0.42));
    canvas.setBrush(Qt::NoBrush);
    for (const QPolygonF &line : _gridLines(copies))
        canvas.drawPolyline(line);
}

// Each ring is a polygon of its own, so a ring inside another is painted over it and does not cut
// a hole. The winding rule keeps a ring filled where it overlaps itself in the same direction.
void _LeafletVectorPainter::_drawRings(QPainter &canvas, const std::vector<int> &copies, const SharedGeoRings &rings,
                                       bool province) const
{
    const MapStyle &style = m_input.style;
    QPen outline(province ? style.provinceOutline : style.landOutline,
                 province ? 0.64 : (m_input.lightweight ? 0.56 : 0.82));
    outline.setJoinStyle(Qt::MiterJoin);
    canvas.setPen(outline);
    canvas.setBrush(province ? style.provinceFill : style.landFill);
    const int step = province ? _provinceStep().value_or(1) : _worldStep();
    _forEachRing(copies, rings, step, [&](QPolygonF &&path) { canvas.drawPolygon(path, Qt::WindingFill); });
}

void _LeafletVectorPainter::_drawAnchors(QPainter &canvas, const std::vector<int> &copies) const
{
    canvas.setPen(QPen(m_input.style.anchorOutline, 0.9));
    canvas.setBrush(_withOpacity(m_input.highlightColor, 0.30));
    for (const MapScene::AnchorDot &dot : _anchorDots(copies))
        canvas.drawEllipse(dot.center, dot.radius, dot.radius);

    if (m_input.labelsInBase)
        drawLabels(canvas, _labels(copies));
}

// Boxes and texts come ready placed and shortened from _labels(); nothing is measured against the
// canvas again.
void _LeafletVectorPainter::drawLabels(QPainter &canvas, const std::vector<MapScene::Label> &labels) const
{
    if (labels.empty())
        return;
    QFont fonts[2] = {_labelFont(8), _labelFont(9)};
    const QPen boxPen(m_input.style.labelOutline, 0.7);
    for (const MapScene::Label &label : labels) {
        canvas.setPen(boxPen);
        canvas.setBrush(m_input.style.labelBox);
        canvas.drawRoundedRect(label.box, 5, 5);
        const QFont &font = fonts[label.pixelSize >= 9 ? 1 : 0];
        canvas.setFont(font);
        canvas.setPen(m_input.style.labelText);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(label.text);
        // Centres the text by its measured width: 60 wide in a box of 92 starts 16 from the left.
        // The height is just the font's pixel size, so TextDontClip is needed for glyph parts that
        // reach beyond it.
        const QRectF textBox(label.box.left() + (label.box.width() - textWidth) / 2,
                             label.box.top() + (label.box.height() - label.pixelSize) / 2, textWidth, label.pixelSize);
        canvas.drawText(textBox, Qt::AlignCenter | Qt::TextDontClip, label.text);
    }
}

// Both passes run per route, so where routes cross, a later one's wider under-stroke covers the
// earlier one. The under-stroke shows 0.5 on either side of the 1.8 stroke. Round caps add half
// the pen width to both ends, so its dashes of 10 look 12.8 long and its gaps 5.2.
void _LeafletVectorPainter::drawRoutes(QPainter &canvas, const std::vector<MapScene::Route> &routes) const
{
    if (routes.empty())
        return;
    QPen under(m_input.style.routeUnder, 2.8, Qt::SolidLine, Qt::RoundCap);
    QPen stroke(_withOpacity(m_input.highlightColor, 0.62), 1.8, Qt::SolidLine, Qt::RoundCap);
    for (const MapScene::Route &route : routes) {
        for (const QPen &pen : {under, stroke}) {
            canvas.setPen(pen);
            canvas.drawLines(route.dashes.data(), int(route.dashes.size()));
        }
    }
}

// The selected node is drawn in the highlight colour, so its latency colour does not show. The
// outline is a separate pass over the fill, and half its width lies outside the radius.
void _LeafletVectorPainter::drawNodes(QPainter &canvas, const std::vector<MapScene::NodeDot> &nodes) const
{
    const QColor halo = _withOpacity(m_input.highlightColor, 0.20);
    for (const MapScene::NodeDot &node : nodes) {
        if (node.selected) {
            canvas.setPen(Qt::NoPen);
            canvas.setBrush(halo);
            canvas.drawEllipse(node.center, 14, 14);
            canvas.setBrush(m_input.highlightColor);
            canvas.drawEllipse(node.center, 6, 6);
            canvas.setPen(QPen(m_input.style.nodeOutline, 2));
            canvas.setBrush(Qt::NoBrush);
            canvas.drawEllipse(node.center, 6, 6);
        } else {
            canvas.setPen(Qt::NoPen);
            canvas.setBrush(node.color);
            canvas.drawEllipse(node.center, 4, 4);
            canvas.setPen(QPen(m_input.style.nodeOutline, 1));
            canvas.setBrush(Qt::NoBrush);
            canvas.drawEllipse(node.center, 4, 4);
        }
    }
}
