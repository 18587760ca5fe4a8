#include "app/shutdown_requests.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>

#include <qt_windows.h>

namespace {

// The session is ending: leave the event loop at once, so the core is stopped
// by the normal shutdown. Windows may end the process soon after this message
// has been answered; the job object the core runs in ends it then as well.
// WM_QUERYENDSESSION is left to Qt, which agrees to the end of the session.
class _SessionEndFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_ENDSESSION && msg->wParam) {
            qInfo("VeyraVPN: the session ends, shutting down");
            QCoreApplication::quit();
        }
        return false;
    }
};

// Runs on a thread of its own. For a console being closed, a logoff or a
// shutdown, Windows ends the process once this returns: it waits a while for
// the normal shutdown, which ends the process (and this wait) earlier.
BOOL WINAPI _onConsoleControl(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
        if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
            ::Sleep(4000);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

namespace ShutdownRequests {

void install(QCoreApplication &app)
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Lives as long as the process: the application refers to it until it is gone.
    static _SessionEndFilter filter;
    app.installNativeEventFilter(&filter);
    ::SetConsoleCtrlHandler(&_onConsoleControl, TRUE);
}

} // namespace ShutdownRequests
