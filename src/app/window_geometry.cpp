/*
 * Carries the main window's geometry from one run to the next. restoreAndTrack() reads the
 * settings, fits the rectangle to the present screens and applies it, and only then connects to
 * the window's signals. From there, rememberNormalGeometry() keeps the last normal rectangle in
 * memory, and save() writes it when the window is hidden or the application quits.
 */
#include "app/window_geometry.h"

#include "app/window_settings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWindow>

namespace {

const QString _geometryKey = QStringLiteral("window/geometry");
const QString _maximizedKey = QStringLiteral("window/maximized");

// At least this much of a window must lie on a screen for it to count as there.
constexpr int _minimumVisible = 48;

} // namespace

WindowGeometry::WindowGeometry(QString settingsFile, QObject *parent)
    : QObject(parent)
    , m_settingsFile(std::move(settingsFile))
{
    // qApp must already exist when this object is made.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &WindowGeometry::save);
}

WindowGeometry::~WindowGeometry() = default;

QRect WindowGeometry::fitToScreens(const QRect &saved, const QList<QRect> &availableScreens)
{
    // Also guarantees that first() below has a screen to return.
    if (availableScreens.isEmpty() || !saved.isValid())
        return saved;
    QRect target;
    int bestArea = 0;
    for (const QRect &screen : availableScreens) {
        const QRect overlap = screen.intersected(saved);
        // Both sides must reach the minimum: a strip 1000 wide but 20 high counts as no overlap.
        const int area = overlap.width() >= _minimumVisible && overlap.height() >= _minimumVisible ? overlap.width() * overlap.height() : 0;
        if (area > bestArea) {
            bestArea = area;
            target = screen;
        }
    }
    QRect fitted = saved;
    if (bestArea == 0) {
        target = availableScreens.first();
        fitted.setSize(saved.size().boundedTo(target.size()));
        fitted.moveCenter(target.center());
        return fitted;
    }
    // Shrinking comes first: a window larger than the screen would give std::clamp an upper bound
    // below its lower one, which is undefined. Example: 800 wide at x 1500 on a screen from 0 to
    // 1919 may start at 1919 - 800 + 1 = 1120 at most, so it moves there.
    fitted.setSize(saved.size().boundedTo(target.size()));
    // Wholly on that screen: pull it back over the nearest edges.
    fitted.moveLeft(std::clamp(fitted.left(), target.left(), target.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), target.top(), target.bottom() - fitted.height() + 1));
    return fitted;
}

void WindowGeometry::restoreAndTrack(QWindow *window)
{
    m_window = window;
    const auto settings = WindowSettings::open(m_settingsFile);
    const QRect saved = settings->value(_geometryKey).toRect();
    m_maximized = settings->value(_maximizedKey, false).toBool();
    if (saved.isValid()) {
        QList<QRect> screens;
        for (const QScreen *screen : QGuiApplication::screens())
            screens.append(screen->availableGeometry());
        QRect fitted = fitToScreens(saved, screens);
        // The minimum size wins over the fit, even on a screen smaller than that.
        fitted.setSize(fitted.size().expandedTo(window->minimumSize()));
        window->resize(fitted.size());
        window->setFramePosition(fitted.topLeft());
        m_normalGeometry = fitted;
        if (m_maximized)
            window->setWindowStates(Qt::WindowMaximized);
    }
    connect(window, &QWindow::xChanged, this, &WindowGeometry::rememberNormalGeometry);
    connect(window, &QWindow::yChanged, this, &WindowGeometry::rememberNormalGeometry);
    connect(window, &QWindow::widthChanged, this, &WindowGeometry::rememberNormalGeometry);
    connect(window, &QWindow::heightChanged, this, &WindowGeometry::rememberNormalGeometry);
    connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
        // A minimised window keeps its last maximised or normal state.
        if (state != Qt::WindowMinimized)
            m_maximized = state == Qt::WindowMaximized;
    });
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible) {
            m_shown = true;
            rememberNormalGeometry();
        }
        else
            save();
    });
}

// Skips minimised, maximised and full-screen windows, so the rectangle to return to is not
// overwritten by theirs.
void WindowGeometry::rememberNormalGeometry()
{
    // A hidden window still reports where it was last shown.
    if (!m_window || !m_shown || m_window->windowStates() != Qt::WindowNoState)
        return;
    // The same pair that restoreAndTrack() hands to setFramePosition() and resize(), so the title
    // bar adds no offset from run to run.
    m_normalGeometry = QRect(m_window->framePosition(), m_window->size());
}

void WindowGeometry::save()
{
    if (!m_window)
        return;
    rememberNormalGeometry();
    // A window that never had a normal geometry leaves the stored values as they are.
    if (!m_normalGeometry.isValid())
        return;
    const auto settings = WindowSettings::open(m_settingsFile);
    settings->setValue(_geometryKey, m_normalGeometry);
    settings->setValue(_maximizedKey, m_maximized);
    settings->sync();
}
