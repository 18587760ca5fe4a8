#pragma once

#include "app/window_geometry.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AppState;
class QWindow;
class SingleInstance;
class TrayIcon;

// The client's life on the desktop around its main window: shown where it was
// last time, raised when the user launches the client again, and, where the
// desktop has a tray, an icon there. Closing the window while connected keeps
// the client (and the connection) running in the tray; quitting from the tray
// stops the core first. Without a tray, closing the window quits.
class DesktopSession : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        bool useTray = false;                 // normally: the desktop has a tray
        QString settingsFile;                 // empty: the user's configuration folder
        std::function<void()> quitApplication; // empty: QCoreApplication::quit
        bool startHidden = false;             // started with the session: the tray only, when there is one
    };
    static Options defaultOptions();

    DesktopSession(AppState &state, SingleInstance &instance, Options options, QObject *parent = nullptr);
    ~DesktopSession() override;

    // Takes charge of the main window (not yet shown) and shows it, unless
    // the client starts hidden in a tray.
    void attach(QWindow *window);

    // Brings the window back: out of the tray or minimised, raised, focused.
    void showWindow();
    // Stops the core, then quits the application. Repeated calls wait for the first.
    QCoro::Task<> quit();

    TrayIcon *tray() const { return m_tray.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onProxyFailed(const QString &message);
    bool windowShown() const;

    AppState &m_state;
    Options m_options;
    WindowGeometry m_geometry;
    std::unique_ptr<TrayIcon> m_tray;
    QPointer<QWindow> m_window;
    bool m_quitting = false;
};
