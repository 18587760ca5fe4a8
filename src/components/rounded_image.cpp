/*
 * Paints an image file stretched over the item inside a rounded clip. Setting the source only
 * drops the cached copy; decoding and scaling happen in the next paint that needs them.
 */
#include "components/rounded_image.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

RoundedImage::RoundedImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedImage::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    // A null image has size 0x0, which never equals the non-empty size checked in paint(), so the
    // new source is decoded there.
    m_scaled = QImage();
    if (!QImageReader(source).canRead())
        qWarning().noquote() << "VeyraVPN: cannot load image" << source;
    update();
    Q_EMIT sourceChanged();
}

void RoundedImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    update();
    Q_EMIT radiusChanged();
}

void RoundedImage::paint(QPainter *painter)
{
    const QRectF bounds = boundingRect();
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (bounds.size() * dpr).toSize();
    if (pixels.isEmpty())
        return;
    // The size is in device pixels: a 36-wide item at ratio 1.5 needs 54, and moving to a screen
    // with another ratio scales afresh from the file.
    if (m_scaled.size() != pixels) {
        // Painted while the GUI thread waits, so the copy needs no lock.
        const QImage original(m_source);
        m_scaled = original.isNull() ? QImage() : original.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (m_scaled.isNull())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(bounds, m_radius, m_radius);
    painter->setClipPath(clip);
    painter->drawImage(bounds, m_scaled);
}
