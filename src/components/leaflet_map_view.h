#pragma once

#include "components/leaflet_map_camera.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointF>
#include <QQuickItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The interactive map: a Web Mercator camera without rotation that the user
// moves by dragging, pinching (touch or touchpad) and double-clicking (zoom in
// one step), or with the arrow keys and +/− when it has focus. The scroll
// wheel is left to the page around it. Children (the vector layer) read
// `camera()` and follow `cameraChanged`.
class LeafletMapView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double centerLatitude READ centerLatitude NOTIFY cameraChanged)
    Q_PROPERTY(double centerLongitude READ centerLongitude NOTIFY cameraChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY cameraChanged)
    Q_PROPERTY(double minZoom READ minZoom WRITE setMinZoom NOTIFY zoomLimitsChanged)
    Q_PROPERTY(double maxZoom READ maxZoom WRITE setMaxZoom NOTIFY zoomLimitsChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)
    // Active focus that came from the keyboard (Tab, a shortcut): the focus
    // ring shows for it, not for a click.
    Q_PROPERTY(bool keyboardFocus READ keyboardFocus NOTIFY keyboardFocusChanged)

public:
    // How long a double click's zoom step is animated.
    static constexpr int kDoubleTapZoomMs = 220;
    // The map events the card tells apart.
    enum EventKind {
        MoveStart,
        MoveEnd,
        FlingAnimationStart,
        FlingAnimationEnd,
        FlingAnimationNotStarted,
        DoubleTapZoomStart,
        DoubleTapZoomEnd,
    };
    Q_ENUM(EventKind)

    explicit LeafletMapView(QQuickItem *parent = nullptr);

    MapCamera camera() const;
    double centerLatitude() const { return m_center.latitude; }
    double centerLongitude() const { return m_center.longitude; }
    double zoom() const { return m_zoom; }
    // Moves without a gesture (no map events), like the controller.
    void setZoom(double zoom);
    double minZoom() const { return m_minZoom; }
    void setMinZoom(double zoom);
    double maxZoom() const { return m_maxZoom; }
    void setMaxZoom(double zoom);
    // A gesture or the double-click zoom is under way.
    bool moving() const { return m_moving || m_zoomAnimating; }
    bool keyboardFocus() const { return m_keyboardFocus; }

    // The controller's move: puts the camera at once on this centre and zoom
    // (zoom kept within the limits). Not a gesture.
    Q_INVOKABLE void move(double latitude, double longitude, double zoom);

    // Gestures, also for tests and the keyboard: each is one movement with
    // its start and end events.
    Q_INVOKABLE void panBy(double dx, double dy);
    // Zooms by `delta` steps keeping the view point `focus` in place.
    void zoomAround(double delta, QPointF focus);

Q_SIGNALS:
    // Every camera change; `byGesture` when the user caused it.
    void cameraChanged(bool byGesture);
    void mapEvent(LeafletMapView::EventKind kind);
    void zoomLimitsChanged();
    void movingChanged();
    void keyboardFocusChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent *event) override;
    void touchUngrabEvent() override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    void _setCamera(const GeoPoint &center, double zoom, bool byGesture);
    // The centre that puts the projected point `pixel` (at `zoom`) at view point `at`.
    GeoPoint _centerPlacing(const QPointF &pixel, double zoom, const QPointF &at) const;
    void _beginMove();
    void _endMove();
    void _startDoubleTapZoom(QPointF focus);
    // Puts the camera at the zoom's target and ends it (a new movement
    // starts from where the double click was going).
    void _completeDoubleTapZoom();
    void _finishDoubleTapZoom();
    void _setMoving(bool gesture, bool zoomAnimating);
    void _setKeyboardFocus(bool keyboard);
    void _touchTap(QPointF position);
    double _clampZoom(double zoom) const;

    GeoPoint m_center{35.0, 105.0};
    double m_zoom = 2.5;
    double m_minZoom = 1;
    double m_maxZoom = 6;
    // A gesture (drag, pinch, key step) and the double-click zoom are
    // separate movements, each with its own start and end events.
    bool m_moving = false;
    bool m_zoomAnimating = false;
    bool m_keyboardFocus = false;

    // Mouse drag
    std::optional<QPointF> m_pressPosition;
    QPointF m_lastPosition;
    bool m_dragging = false;

    // Pinch (two touch points or a touchpad gesture): the zoom at its start,
    // the distance between the fingers then, and the point kept in place.
    bool m_pinching = false;
    double m_pinchStartZoom = 0;
    double m_pinchStartDistance = 0;
    QPointF m_pinchFocus;
    QPointF m_pinchFocusPixel; // projected at the start zoom

    // The last touch tap that could begin a double tap (one finger, no drag).
    std::optional<QPointF> m_tapPosition;
    QElapsedTimer m_sinceTap;

    // Double-click zoom animation
    QVariantAnimation m_zoomAnimation;
    QPointF m_zoomFocus;
    QPointF m_zoomFocusPixel;
    double m_zoomFrom = 0;
    double m_zoomTo = 0;
};
