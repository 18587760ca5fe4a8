#include "components/speed_chart.h"

#include "components/speed_chart_path.h"
#include "state/app_state.h"
#include "state/traffic_meter.h"

#include <QPainter>

#include <cmath>

namespace {

// 16 KB/s: an idle connection shows a flat line near the bottom, not noise at full height.
constexpr double kScaleFloor = 16 * 1024;

} // namespace

SpeedChart::SpeedChart(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
}

void SpeedChart::setState(AppState *state)
{
    if (state == m_state)
        return;
    disconnect(m_connection);
    m_state = state;
    if (m_state)
        m_connection = connect(m_state, &AppState::ticked, this, &SpeedChart::follow);
    m_shownRevision = ~quint64(0);
    m_built = false;
    follow();
    Q_EMIT stateChanged();
}

void SpeedChart::setUplinkColor(const QColor &color)
{
    if (color == m_uplinkColor)
        return;
    m_uplinkColor = color;
    update();
    Q_EMIT colorsChanged();
}

void SpeedChart::setDownlinkColor(const QColor &color)
{
    if (color == m_downlinkColor)
        return;
    m_downlinkColor = color;
    update();
    Q_EMIT colorsChanged();
}

void SpeedChart::setGridColor(const QColor &color)
{
    if (color == m_gridColor)
        return;
    m_gridColor = color;
    update();
    Q_EMIT colorsChanged();
}

void SpeedChart::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged && value.boolValue) {
        m_shownRevision = ~quint64(0); // hidden, it followed nothing
        follow();
    }
}

void SpeedChart::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size())
        return;
    if (!isVisible()) {
        m_built = false; // built for the old size: built again once shown
        return;
    }
    rebuild();
    update(); // the grid moved even where the lines did not
}

// The state notifies for every change; only a changed history (the lines'
// data) builds the paths again: the speeds now alone are not drawn, and a
// connection that carries nothing keeps a history of zeros.
void SpeedChart::follow()
{
    // A hidden chart (disconnected, or its panel hidden) builds nothing; it
    // catches up once it is shown again.
    if (!isVisible())
        return;
    const TrafficMeter *meter = m_state ? &m_state->trafficMeter() : nullptr;
    const quint64 revision = meter ? meter->revision() : 0;
    if (revision == m_shownRevision)
        return;
    m_shownRevision = revision;
    static const std::deque<double> none;
    const std::deque<double> &up = meter ? meter->uplinkHistory() : none;
    const std::deque<double> &down = meter ? meter->downlinkHistory() : none;
    if (m_built && up == m_builtUplink && down == m_builtDownlink)
        return;
    rebuild();
}

void SpeedChart::rebuild()
{
    static const std::deque<double> none;
    const TrafficMeter *meter = m_state ? &m_state->trafficMeter() : nullptr;
    const std::deque<double> &up = meter ? meter->uplinkHistory() : none;
    const std::deque<double> &down = meter ? meter->downlinkHistory() : none;
    m_builtUplink = up;
    m_builtDownlink = down;
    m_built = true;
    // The lines keep clear of the top and bottom edges by half their width.
    const QSizeF area(width(), std::max(0.0, height() - 4));
    const double scaleTop = SpeedChartPath::scaleTop(up, down, kScaleFloor);
    QPainterPath uplink = SpeedChartPath::build(up, scaleTop, area, TrafficMeter::kHistoryLength).translated(0, 2);
    QPainterPath downlink = SpeedChartPath::build(down, scaleTop, area, TrafficMeter::kHistoryLength).translated(0, 2);
    ++m_rebuilds;
    if (scaleTop == m_scaleTop && uplink == m_uplinkPath && downlink == m_downlinkPath)
        return;
    m_scaleTop = scaleTop;
    m_uplinkPath = std::move(uplink);
    m_downlinkPath = std::move(downlink);
    ++m_repaints;
    update();
    Q_EMIT pathsChanged();
}

void SpeedChart::paint(QPainter *painter)
{
    // Without antialiasing and with cosmetic one-pixel pens: the raster
    // engine's plain line drawing. Antialiased strokes cost the connected
    // dashboard several times its whole idle budget, once a second, and a
    // pen that is not cosmetic goes through the general stroker (measured
    // with callgrind). Each line is drawn twice, a pixel apart, to read as 2 px.
    // The grid is filled, not stroked: a plain fill costs a tenth of a line.
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (const double f : {0.0, 0.5, 1.0})
        painter->fillRect(QRectF(0, std::round(2 + (height() - 4) * f), width(), 1), m_gridColor);
    QPen pen(m_gridColor, 1);
    pen.setCosmetic(true);
    painter->setBrush(Qt::NoBrush);
    for (const auto &[path, color] : {std::pair{&m_downlinkPath, m_downlinkColor}, std::pair{&m_uplinkPath, m_uplinkColor}}) {
        pen.setColor(color);
        painter->setPen(pen);
        painter->drawPath(*path);
        painter->drawPath(path->translated(0, 1));
    }
}
