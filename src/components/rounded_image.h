#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// An image scaled to fill the item and clipped to rounded corners. Painted
// with QPainter so that the clipping works with every scene graph backend.
// Only a copy at the painted size is kept: a 512 px logo shown at 36 px would
// otherwise hold a megabyte for the window's life.
class RoundedImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit RoundedImage(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();

private:
    QString m_source;
    QImage m_scaled; // the source at the last painted size, in device pixels
    qreal m_radius = 0;
};
