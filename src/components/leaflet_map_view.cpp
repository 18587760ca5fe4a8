/*
 * Turns mouse, touch, trackpad and keyboard input into changes of one camera. Centre and zoom are
 * written in _setCamera(), which limits the latitude and announces real changes. Drags, pinches
 * and key steps run between _beginMove() and _endMove(), while a double-tap zoom has its own pair
 * of events; _setMoving() holds the flags of both. Zooming around a point takes the world pixel
 * under it, scales that to the new zoom and lets _centerPlacing() find the centre that puts it
 * back in place. A gesture that begins during a double-tap zoom first completes that zoom.
 */
#include "components/leaflet_map_view.h"

#include "platform/motion_preferences.h"

#include <QGuiApplication>
#include <QLineF>
#include <QNativeGestureEvent>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace {

// An arrow key's step stays within the distance at which the layer starts to
// paint its next picture ahead, so that no step outruns that picture.
constexpr double kKeyPanStep = 48;

} // namespace

LeafletMapView::LeafletMapView(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setActiveFocusOnTab(true);
    setClip(true);

    // The animation runs over plain progress from 0 to 1; the handler maps it to the zoom range of
    // the current double tap.
    m_zoomAnimation.setStartValue(0.0);
    m_zoomAnimation.setEndValue(1.0);
    m_zoomAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_zoomAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double zoom = m_zoomFrom + (m_zoomTo - m_zoomFrom) * value.toDouble();
        // Computed from the starting pixel on every tick, so rounding does not add up over the
        // animation.
        const QPointF pixel = m_zoomFocusPixel * std::exp2(zoom - m_zoomFrom);
        _setCamera(_centerPlacing(pixel, zoom, m_zoomFocus), zoom, true);
    });
    connect(&m_zoomAnimation, &QVariantAnimation::finished, this, &LeafletMapView::_finishDoubleTapZoom);
}

MapCamera LeafletMapView::camera() const
{
    return MapCamera{m_center, m_zoom, size()};
}

void LeafletMapView::setZoom(double zoom)
{
    _setCamera(m_center, _clampZoom(zoom), false);
}

void LeafletMapView::setMinZoom(double zoom)
{
    if (zoom == m_minZoom)
        return;
    m_minZoom = zoom;
    Q_EMIT zoomLimitsChanged();
    // Applies the new limit to the current zoom; nothing is announced if it already fits.
    setZoom(m_zoom);
}

void LeafletMapView::setMaxZoom(double zoom)
{
    if (zoom == m_maxZoom)
        return;
    m_maxZoom = zoom;
    Q_EMIT zoomLimitsChanged();
    setZoom(m_zoom);
}

void LeafletMapView::move(double latitude, double longitude, double zoom)
{
    // Stopping midway does not emit finished(), so the end event is sent by hand. The zoom is not
    // completed first, as the camera is placed anew anyway.
    m_zoomAnimation.stop();
    _finishDoubleTapZoom();
    _setCamera({latitude, longitude}, _clampZoom(zoom), false);
}

void LeafletMapView::panBy(double dx, double dy)
{
    _beginMove();
    const MapCamera current = camera();
    // The offsets move the picture, so the centre goes the other way: panBy(48, 0) shifts it 48
    // pixels west.
    _setCamera(current.unproject(current.project(m_center) - QPointF(dx, dy)), m_zoom, true);
    _endMove();
}

void LeafletMapView::zoomAround(double delta, QPointF focus)
{
    if (m_zoomAnimating)
        _completeDoubleTapZoom(); // the step starts from the zoom it was heading to
    const double zoom = _clampZoom(m_zoom + delta);
    // At a zoom limit no move begins, so listeners get no start and end for nothing.
    if (zoom == m_zoom)
        return;
    _beginMove();
    const MapCamera current = camera();
    const QPointF pixel = current.project(m_center) - QPointF(width() / 2, height() / 2) + focus;
    // In a view 400 wide with the focus at x = 300, world pixel 1000 becomes 2000 one level up,
    // and the new centre lies at 2000 - 300 + 200 = 1900.
    _setCamera(_centerPlacing(pixel * std::exp2(zoom - m_zoom), zoom, focus), zoom, true);
    _endMove();
}

double LeafletMapView::_clampZoom(double zoom) const
{
    // std::clamp needs ordered bounds. If the limits cross, the minimum wins: 4 and 3 give 4.
    return std::clamp(zoom, m_minZoom, std::max(m_minZoom, m_maxZoom));
}

// `pixel` must already be scaled to `zoom`, not to the current zoom; `at` is a position in the
// view.
GeoPoint LeafletMapView::_centerPlacing(const QPointF &pixel, double zoom, const QPointF &at) const
{
    const MapCamera target{m_center, zoom, size()};
    return target.unproject(pixel - at + QPointF(width() / 2, height() / 2));
}

void LeafletMapView::_setCamera(const GeoPoint &center, double zoom, bool byGesture)
{
    // The camera moves freely east and west; north and south it stops where
    // the projection ends.
    GeoPoint next = center;
    next.latitude = std::clamp(next.latitude, -MapCamera::kMaxLatitude, MapCamera::kMaxLatitude);
    // NaN passes through the clamp unchanged, so it is caught here before it can reach the stored
    // camera.
    if (!std::isfinite(next.latitude) || !std::isfinite(next.longitude) || !std::isfinite(zoom))
        return;
    // Pushing on against the northern or southern limit therefore emits nothing.
    if (next == m_center && zoom == m_zoom)
        return;
    m_center = next;
    m_zoom = zoom;
    Q_EMIT cameraChanged(byGesture);
}

void LeafletMapView::_beginMove()
{
    // A move already under way is joined, without a second MoveStart.
    if (m_moving)
        return;
    // Ends the zoom first, so that DoubleTapZoomEnd comes before MoveStart and the gesture starts
    // from the final zoom.
    if (m_zoomAnimating)
        _completeDoubleTapZoom();
    _setMoving(true, m_zoomAnimating);
    Q_EMIT mapEvent(MoveStart);
}

void LeafletMapView::_endMove()
{
    if (!m_moving)
        return;
    _setMoving(false, m_zoomAnimating);
    Q_EMIT mapEvent(MoveEnd);
}

void LeafletMapView::_setMoving(bool gesture, bool zoomAnimating)
{
    // Taken before the flags are written, so that movingChanged is sent when moving() differs and
    // not for every call.
    const bool was = moving();
    m_moving = gesture;
    m_zoomAnimating = zoomAnimating;
    if (moving() != was)
        Q_EMIT movingChanged();
}

void LeafletMapView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The size is part of the camera; a new position of the item alone is not.
    if (newGeometry.size() != oldGeometry.size())
        Q_EMIT cameraChanged(false);
}

void LeafletMapView::mousePressEvent(QMouseEvent *event)
{
    m_pressPosition = event->position();
    m_lastPosition = event->position();
    m_dragging = false;
    // The page around the map scrolls; a press on the map belongs to the map.
    setKeepMouseGrab(true);
    _setKeyboardFocus(false);
    if (activeFocusOnTab())
        forceActiveFocus(Qt::MouseFocusReason);
    event->accept();
}

void LeafletMapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressPosition)
        return;
    const QPointF position = event->position();
    if (!m_dragging) {
        // Up to this distance the press may still be a click. m_lastPosition stays at the press,
        // so the first step of the drag makes up for the whole distance and the grabbed place is
        // under the pointer again.
        if ((position - *m_pressPosition).manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
            return;
        m_dragging = true;
        _beginMove();
    }
    const QPointF delta = position - m_lastPosition;
    m_lastPosition = position;
    const MapCamera current = camera();
    _setCamera(current.unproject(current.project(m_center) - delta), m_zoom, true);
    event->accept();
}

void LeafletMapView::mouseReleaseEvent(QMouseEvent *event)
{
    // Shares the cleanup with a lost grab; an ungrab that follows finds no drag left to end.
    mouseUngrabEvent();
    event->accept();
}

void LeafletMapView::mouseUngrabEvent()
{
    m_pressPosition.reset();
    setKeepMouseGrab(false);
    if (m_dragging) {
        m_dragging = false;
        _endMove();
    }
}

void LeafletMapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    _startDoubleTapZoom(event->position());
    event->accept();
}

void LeafletMapView::_startDoubleTapZoom(QPointF focus)
{
    // Not in the middle of a drag or pinch, nor of another double click.
    const double target = _clampZoom(m_zoom + 1);
    // At the maximum zoom the target equals the current zoom and the double tap has no effect.
    if (target == m_zoom || m_moving || m_zoomAnimating)
        return;
    m_zoomFrom = m_zoom;
    m_zoomTo = target;
    m_zoomFocus = focus;
    m_zoomFocusPixel = camera().project(m_center) - QPointF(width() / 2, height() / 2) + focus;
    // The flag has to be set before the zoom can be completed, because _finishDoubleTapZoom() does
    // nothing without it.
    _setMoving(m_moving, true);
    Q_EMIT mapEvent(DoubleTapZoomStart);
    // With reduced motion the zoom jumps to its target, still between its start and end events.
    if (MotionPreferences::reduceMotion()) {
        _completeDoubleTapZoom();
        return;
    }
    m_zoomAnimation.setDuration(kDoubleTapZoomMs);
    m_zoomAnimation.start();
}

void LeafletMapView::_completeDoubleTapZoom()
{
    // Stop, place, then announce: no tick may follow the final camera, and the end event must come
    // after the last change.
    m_zoomAnimation.stop();
    _setCamera(_centerPlacing(m_zoomFocusPixel * std::exp2(m_zoomTo - m_zoomFrom), m_zoomTo, m_zoomFocus), m_zoomTo, true);
    _finishDoubleTapZoom();
}

void LeafletMapView::_finishDoubleTapZoom()
{
    // Makes the call harmless when no zoom runs, as from move(), and sends the end event once per
    // zoom.
    if (!m_zoomAnimating)
        return;
    _setMoving(m_moving, false);
    Q_EMIT mapEvent(DoubleTapZoomEnd);
}

void LeafletMapView::touchEvent(QTouchEvent *event)
{
    const QList<QEventPoint> &points = event->points();
    if (event->type() == QEvent::TouchCancel) {
        touchUngrabEvent();
        return;
    }
    setKeepTouchGrab(true);
    if (points.size() >= 2) {
        const QPointF a = points.at(0).position();
        const QPointF b = points.at(1).position();
        const double distance = std::hypot(a.x() - b.x(), a.y() - b.y());
        if (!m_pinching) {
            // A pinch takes over from a one-finger drag.
            m_tapPosition.reset();
            m_dragging = false;
            m_pressPosition.reset();
            // After a drag this joins the move already running. It may also complete a double-tap
            // zoom, so the zoom and focus pixel are read after it.
            _beginMove();
            m_pinching = true;
            m_pinchStartZoom = m_zoom;
            // At least one pixel, as the ratio below divides by it.
            m_pinchStartDistance = std::max(distance, 1.0);
            m_pinchFocus = (a + b) / 2;
            m_pinchFocusPixel = camera().project(m_center) - QPointF(width() / 2, height() / 2) + m_pinchFocus;
        } else {
            // Fingers going from 100 to 200 pixels apart add log2(2) = 1 level. Measuring from the
            // start of the pinch keeps errors from adding up.
            const double zoom = _clampZoom(m_pinchStartZoom + std::log2(std::max(distance, 1.0) / m_pinchStartDistance));
            _setCamera(_centerPlacing(m_pinchFocusPixel * std::exp2(zoom - m_pinchStartZoom), zoom, m_pinchFocus), zoom, true);
        }
    } else if (points.size() == 1 && !m_pinching) {
        // m_pinching lasts until the touch ends, so a finger left over from a pinch neither pans
        // nor taps.
        const QEventPoint &point = points.constFirst();
        if (point.state() == QEventPoint::Pressed) {
            m_pressPosition = point.position();
            m_lastPosition = point.position();
            m_dragging = false;
            _setKeyboardFocus(false);
        } else if (point.state() == QEventPoint::Released && m_pressPosition && !m_dragging) {
            // Released without having become a drag, so it counts as a tap.
            _touchTap(point.position());
        } else if (point.state() == QEventPoint::Updated && m_pressPosition) {
            const QPointF position = point.position();
            if (!m_dragging
                && (position - *m_pressPosition).manhattanLength() >= QGuiApplication::styleHints()->startDragDistance()) {
                m_dragging = true;
                _beginMove();
            }
            if (m_dragging) {
                const MapCamera current = camera();
                _setCamera(current.unproject(current.project(m_center) - (position - m_lastPosition)), m_zoom, true);
                m_lastPosition = position;
            }
        }
    }
    if (event->type() == QEvent::TouchEnd)
        touchUngrabEvent();
    event->accept();
}

// Every touch event is the map's, so Qt makes no double click of two taps:
// the second tap soon after the first, and near it, zooms in.
void LeafletMapView::_touchTap(QPointF position)
{
    const QStyleHints *hints = QGuiApplication::styleHints();
    if (m_tapPosition && m_sinceTap.elapsed() <= hints->mouseDoubleClickInterval()
        && QLineF(*m_tapPosition, position).length() <= hints->touchDoubleTapDistance()) {
        // Forgotten once used, so a third quick tap opens a new pair instead of zooming again.
        m_tapPosition.reset();
        _startDoubleTapZoom(position);
        return;
    }
    // A tap too late or too far from the last becomes the first of a new pair.
    m_tapPosition = position;
    m_sinceTap.start();
}

void LeafletMapView::touchUngrabEvent()
{
    setKeepTouchGrab(false);
    m_pressPosition.reset();
    // Read before the flags are cleared. m_tapPosition is left alone, since this also runs at the
    // end of a first tap, which the second still needs.
    const bool wasMoving = m_dragging || m_pinching;
    m_dragging = false;
    m_pinching = false;
    if (wasMoving)
        _endMove();
}

void LeafletMapView::wheelEvent(QWheelEvent *event)
{
    // No wheel zoom: the wheel scrolls the page the map sits in.
    event->ignore();
}

void LeafletMapView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        panBy(kKeyPanStep, 0);
        break;
    case Qt::Key_Right:
        panBy(-kKeyPanStep, 0);
        break;
    case Qt::Key_Up:
        panBy(0, kKeyPanStep);
        break;
    case Qt::Key_Down:
        panBy(0, -kKeyPanStep);
        break;
    case Qt::Key_Plus:
    // Equal and underscore share keys with plus and minus on many layouts, so Shift does not
    // matter there.
    case Qt::Key_Equal:
        zoomAround(1, QPointF(width() / 2, height() / 2));
        break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        zoomAround(-1, QPointF(width() / 2, height() / 2));
        break;
    default:
        QQuickItem::keyPressEvent(event);
        // Unhandled keys leave before the focus mark is shown and the event accepted.
        return;
    }
    // Clicked, then steered by keys: show where the keyboard is.
    _setKeyboardFocus(true);
    event->accept();
}

void LeafletMapView::focusInEvent(QFocusEvent *event)
{
    QQuickItem::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        _setKeyboardFocus(true);
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break; // focus comes back as it was
    default:
        _setKeyboardFocus(false);
        break;
    }
}

void LeafletMapView::focusOutEvent(QFocusEvent *event)
{
    QQuickItem::focusOutEvent(event);
    // Kept while the window is inactive or a popup is open, so that focusInEvent() finds the mark
    // as it was.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        _setKeyboardFocus(false);
}

void LeafletMapView::_setKeyboardFocus(bool keyboard)
{
    if (keyboard == m_keyboardFocus)
        return;
    m_keyboardFocus = keyboard;
    Q_EMIT keyboardFocusChanged();
}

bool LeafletMapView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_pinchFocus = gesture->position();
            break;
        case Qt::ZoomNativeGesture: {
            // The move begins with the first zoom step, not with the gesture. A gesture without
            // zooming sends no events, as _endMove() then has nothing to end.
            _beginMove();
            // The value is a change of scale: 0.1 means 1.1 times, about 0.14 levels. The floor
            // keeps the logarithm finite for values of -1 and below.
            const double zoom = _clampZoom(m_zoom + std::log2(std::max(0.01, 1.0 + gesture->value())));
            // Each event carries a step, not a total, so the pixel under the pointer is taken from
            // the current camera every time.
            const QPointF pixel = camera().project(m_center) - QPointF(width() / 2, height() / 2) + gesture->position();
            _setCamera(_centerPlacing(pixel * std::exp2(zoom - m_zoom), zoom, gesture->position()), zoom, true);
            break;
        }
        case Qt::EndNativeGesture:
            _endMove();
            break;
        default:
            break;
        }
        event->accept();
        return true;
    }
    return QQuickItem::event(event);
}
