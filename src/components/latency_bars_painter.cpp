/*
 * Draws a row of bars, the first m_filled in the full colour and the rest faint. Setters ignore an
 * unchanged value; otherwise they schedule a repaint and then notify.
 */
#include "components/latency_bars_painter.h"

#include <QPainter>

LatencyBarsPainter::LatencyBarsPainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitWidth(kImplicitWidth);
}

void LatencyBarsPainter::setFilled(int filled)
{
    if (filled == m_filled)
        return;
    m_filled = filled;
    update();
    Q_EMIT filledChanged();
}

void LatencyBarsPainter::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

QRectF LatencyBarsPainter::barRect(int index, qreal height)
{
    // Bars 0 to 3 take 0.45, 0.63, 0.81 and 0.99 of the height.
    const qreal barHeight = (0.45 + 0.18 * index) * height;
    return {index * (kBarWidth + kSpacing), height - barHeight, kBarWidth, barHeight};
}

void LatencyBarsPainter::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor faint = m_color;
    faint.setAlphaF(0.25f * m_color.alphaF());
    // A count below 0 fills none, one above kBars fills all.
    for (int i = 0; i < kBars; ++i) {
        painter->setBrush(i < m_filled ? m_color : faint);
        painter->drawRoundedRect(barRect(i, height()), kBarWidth / 2, kBarWidth / 2);
    }
}
