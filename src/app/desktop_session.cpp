#include "app/desktop_session.h"

#include "app/single_instance.h"
#include "app/tray_icon.h"
#include "app/window_settings.h"
#include "state/app_state.h"
#include "util/detached.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QSettings>
#include <QWindow>

namespace {

const QString _trayNoticeKey = QStringLiteral("tray/closeNoticeShown");

} // namespace

DesktopSession::Options DesktopSession::defaultOptions()
{
    Options options;
    options.useTray = TrayIcon::desktopHasTray();
    return options;
}

DesktopSession::DesktopSession(AppState &state, SingleInstance &instance, Options options, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_options(std::move(options))
    , m_geometry(m_options.settingsFile)
{
    if (!m_options.quitApplication)
        m_options.quitApplication = [] { QCoreApplication::quit(); };
    connect(&instance, &SingleInstance::activationRequested, this, [this] {
        qInfo().noquote() << QStringLiteral("VeyraVPN was launched again: showing the window");
        showWindow();
    });
    if (m_options.useTray) {
        m_tray = std::make_unique<TrayIcon>(m_state);
        connect(m_tray.get(), &TrayIcon::showWindowRequested, this, &DesktopSession::showWindow);
        connect(m_tray.get(), &TrayIcon::quitRequested, this, [this] { Detached::start(quit()); });
        connect(&m_state, &AppState::proxyFailed, this, &DesktopSession::onProxyFailed);
        // Said also with the window hidden (started with the session, or in the tray).
        connect(&m_state, &AppState::networkHeldFound, this, [this] {
            if (!windowShown())
                m_tray->notify(QStringLiteral("网络已被拦截：VeyraVPN 上次异常退出时遗留了断线保护规则。打开窗口点击“解除”，或在托盘菜单中选择“修复网络”。"), true);
        });
        connect(&m_state, &AppState::networkRepaired, this, [this](const QString &sentence, bool failed) {
            if (!windowShown())
                m_tray->notify(sentence, failed);
        });
        // The window hidden in the tray is no reason to quit; quitting is explicit then.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        m_tray->show();
    }
}

DesktopSession::~DesktopSession()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void DesktopSession::attach(QWindow *window)
{
    m_window = window;
    m_geometry.restoreAndTrack(window);
    window->installEventFilter(this);
    // Without a tray a hidden start would leave the user nothing to click.
    if (m_options.startHidden && m_tray)
        return;
    window->show();
}

bool DesktopSession::windowShown() const
{
    return m_window && m_window->isVisible();
}

void DesktopSession::showWindow()
{
    if (!m_window)
        return;
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

QCoro::Task<> DesktopSession::quit()
{
    if (m_quitting)
        co_return;
    m_quitting = true;
    QPointer<DesktopSession> self(this);
    if (m_window)
        m_window->hide();
    // Never leave a core running without its client; a failed stop is shown by
    // nobody, but the controller still ends the core when it goes.
    co_await m_state.setConnected(false);
    if (self)
        m_options.quitApplication();
}

bool DesktopSession::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close || !m_tray)
        return QObject::eventFilter(watched, event);
    if (m_quitting)
        return false;
    if (m_state.connected()) {
        // Keep the connection: the window goes, the client stays in the tray.
        event->ignore();
        m_window->hide();
        const auto settings = WindowSettings::open(m_options.settingsFile);
        if (!settings->value(_trayNoticeKey, false).toBool()) {
            settings->setValue(_trayNoticeKey, true);
            m_tray->notify(QStringLiteral("VeyraVPN 仍在运行，连接保持中。点击托盘图标打开窗口，或在托盘菜单中退出。"));
        }
        return true;
    }
    // Not connected: closing quits, as without a tray.
    event->ignore();
    Detached::start(quit());
    return true;
}

void DesktopSession::onProxyFailed(const QString &message)
{
    // The message bar is in the window; with the window in the tray, say it there.
    if (m_window && !m_window->isVisible() && !m_quitting)
        m_tray->notify(message, true);
}
