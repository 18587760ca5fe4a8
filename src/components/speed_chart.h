#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <deque>

class AppState;

// The last minute of upload and download speed: one path per direction,
// built when the history of speeds changes (once a second while connected,
// carrying data and shown) and painted only when a line moved by a pixel (an idle
// connection's flat line is built and painted once). A painted item, because the
// software renderer draws no custom geometry nodes; opaque on its fill colour
// (the card's), so that a repaint blends nothing and redraws nothing under it.
class SpeedChart : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QColor uplinkColor MEMBER m_uplinkColor WRITE setUplinkColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor downlinkColor MEMBER m_downlinkColor WRITE setDownlinkColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor gridColor MEMBER m_gridColor WRITE setGridColor NOTIFY colorsChanged)
    // The top of the scale in bytes per second, for the axis label.
    Q_PROPERTY(double scaleTop READ scaleTop NOTIFY pathsChanged)

public:
    explicit SpeedChart(QQuickItem *parent = nullptr);

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    void setUplinkColor(const QColor &color);
    void setDownlinkColor(const QColor &color);
    void setGridColor(const QColor &color);
    double scaleTop() const { return m_scaleTop; }

    // What is painted, for tests.
    const QPainterPath &uplinkPath() const { return m_uplinkPath; }
    const QPainterPath &downlinkPath() const { return m_downlinkPath; }
    int rebuildCount() const { return m_rebuilds; }
    int repaintCount() const { return m_repaints; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void stateChanged();
    void colorsChanged();
    void pathsChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void follow();
    void rebuild();

    QPointer<AppState> m_state;
    QMetaObject::Connection m_connection;
    quint64 m_shownRevision = ~quint64(0);
    // The history the paths were built from.
    std::deque<double> m_builtUplink;
    std::deque<double> m_builtDownlink;
    bool m_built = false;
    QColor m_uplinkColor = QColor(0x42, 0x85, 0xF4);
    QColor m_downlinkColor = QColor(0x34, 0xA8, 0x53);
    QColor m_gridColor = QColor(0xDA, 0xDC, 0xE0);
    QPainterPath m_uplinkPath;
    QPainterPath m_downlinkPath;
    double m_scaleTop = 0;
    int m_rebuilds = 0;
    int m_repaints = 0;
};
