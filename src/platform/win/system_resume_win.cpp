/*
 * Turns the Windows resume broadcast into the resumed() signal. The constructor installs a filter
 * on the application, the filter picks the resume event out of the native messages and queues a
 * call to _onPrepareForSleep(false), and that slot emits the signal. The application object must
 * exist before the watcher does; otherwise no filter is installed and isWatching() stays false.
 */
#include "platform/system_resume.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>

#include <windows.h>

namespace {

// Windows broadcasts power events to every top-level window; Qt's windows
// pass them through the application's native event filters.
class _PowerBroadcastFilter : public QAbstractNativeEventFilter
{
public:
    explicit _PowerBroadcastFilter(SystemResumeWatcher *watcher) : m_watcher(watcher) {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        // The slot is found by its name at run time, so renaming it means changing this string
        // too. Queuing lets the native message finish before any receiver of resumed() runs.
        if (msg->message == WM_POWERBROADCAST && msg->wParam == PBT_APMRESUMEAUTOMATIC && m_watcher)
            QMetaObject::invokeMethod(m_watcher, "_onPrepareForSleep", Qt::QueuedConnection, Q_ARG(bool, false));
        return false; // others may want it too
    }

private:
    // Becomes null once the watcher is gone, which the filter tests before calling it.
    QPointer<SystemResumeWatcher> m_watcher;
};

} // namespace

SystemResumeWatcher::SystemResumeWatcher(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        m_filter = std::make_unique<_PowerBroadcastFilter>(this);
        app->installNativeEventFilter(m_filter.get());
        m_watching = true;
    }
}

SystemResumeWatcher::SystemResumeWatcher(const QString &, QObject *parent)
    : SystemResumeWatcher(parent)
{
}

// Defaulted here because the header only forward-declares the filter's type, and destroying the
// unique_ptr needs the full one.
SystemResumeWatcher::~SystemResumeWatcher() = default;

void SystemResumeWatcher::_onPrepareForSleep(bool sleeping)
{
    if (!sleeping)
        Q_EMIT resumed();
}
