#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The four latency bars as one painted item: one scene graph node instead of
// four rectangles. The software renderer walks every node of the scene at
// each frame, and a node list shows a set of bars per row.
class LatencyBarsPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int filled READ filled WRITE setFilled NOTIFY filledChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    static constexpr int kBars = 4;
    static constexpr qreal kBarWidth = 3;
    static constexpr qreal kSpacing = 2;
    static constexpr qreal kImplicitWidth = kBars * kBarWidth + (kBars - 1) * kSpacing;

    explicit LatencyBarsPainter(QQuickItem *parent = nullptr);

    int filled() const { return m_filled; }
    void setFilled(int filled);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // Bar i (0-3) in an item of the given height: bottom-aligned, each one
    // taller than the one before.
    static QRectF barRect(int index, qreal height);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void filledChanged();
    void colorChanged();

private:
    int m_filled = 0;
    QColor m_color;
};
