#pragma once

#include <QCoroTask>
#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class AppState;
class QAction;
class QMenu;
class QSystemTrayIcon;

// The client's icon in the desktop's system tray: the connection state in its
// picture and tooltip, and a menu to start or stop the proxy (or reconnect a
// core that stopped on its own), show the window, copy the diagnostics report,
// repair the network and quit.
//
// QSystemTrayIcon (Qt Widgets) rather than Qt.labs.platform's SystemTrayIcon:
// on Linux the labs type only reaches StatusNotifierItem hosts over D-Bus and
// otherwise falls back to this same widgets class; QSystemTrayIcon also serves
// the older XEmbed tray hosts (trayer, stalonetray, many panels). It needs a
// QApplication, which the client therefore is.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(AppState &state, QObject *parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a tray to show the icon in (checked once, at start).
    static bool desktopHasTray();

    void show();
    bool isVisible() const;
    // A balloon next to the icon.
    void notify(const QString &text, bool warning = false);

    // What the menu shows now, for views of the state and for tests.
    QString statusText() const;
    QString toolTip() const;
    bool canStart() const;
    bool canStop() const;
    bool canReconnect() const;
    // 修复网络: not while connected or while a repair runs.
    bool canRepair() const;
    QMenu *menu() const { return m_menu.get(); }

Q_SIGNALS:
    void showWindowRequested();
    void quitRequested();

private:
    void refresh();
    QCoro::Task<> _copyDiagnostics();

    AppState &m_state;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QAction *m_status = nullptr;
    QAction *m_start = nullptr;
    QAction *m_stop = nullptr;
    QAction *m_reconnect = nullptr; // shown only while a reconnect is offered
    QAction *m_repair = nullptr;
    QAction *m_quit = nullptr;
    QIcon m_connectedIcon;
    QIcon m_disconnectedIcon;
    // What was last shown: the state notifies every second while connected.
    QString m_shownToolTip;
    int m_shownMenuState = -1;
};
