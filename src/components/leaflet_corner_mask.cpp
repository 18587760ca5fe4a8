/*
 * Fills the item's rectangle minus an ellipse centred on one of its corners, which leaves only the
 * area outside the curve. Setters repaint and notify only on a real change.
 */
#include "components/leaflet_corner_mask.h"

#include <QPainter>
#include <QPainterPath>

LeafletCornerMask::LeafletCornerMask(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void LeafletCornerMask::setCorner(Qt::Corner corner)
{
    if (corner == m_corner)
        return;
    m_corner = corner;
    update();
    Q_EMIT changed();
}

void LeafletCornerMask::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT changed();
}

void LeafletCornerMask::paint(QPainter *painter)
{
    const QRectF bounds = boundingRect();
    const double w = bounds.width();
    const double h = bounds.height();
    // The quarter circle's centre is the corner opposite to the masked one.
    const bool left = m_corner == Qt::TopLeftCorner || m_corner == Qt::BottomLeftCorner;
    const bool top = m_corner == Qt::TopLeftCorner || m_corner == Qt::TopRightCorner;
    // For the top left corner of a 12 by 12 item the centre is (12, 12), so the curve runs from
    // (0, 12) to (12, 0).
    const QPointF center(left ? w : 0, top ? h : 0);
    QPainterPath outside;
    outside.addRect(bounds);
    QPainterPath curve;
    curve.addEllipse(center, w, h);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(outside.subtracted(curve), m_color);
}
