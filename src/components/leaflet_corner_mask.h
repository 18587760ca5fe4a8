#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// One corner of a rounded card, painted outside the curve in the colour
// behind the card: rounds off content that is drawn square (the software
// scene graph clips to rectangles only).
class LeafletCornerMask : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Qt::Corner corner READ corner WRITE setCorner NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit LeafletCornerMask(QQuickItem *parent = nullptr);

    Qt::Corner corner() const { return m_corner; }
    void setCorner(Qt::Corner corner);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void changed();

private:
    Qt::Corner m_corner = Qt::TopLeftCorner;
    QColor m_color = Qt::white;
};
