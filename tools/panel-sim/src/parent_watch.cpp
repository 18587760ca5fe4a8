/*
 * Watches standard input from the event loop and asks the application to quit when a read reports
 * the end or a lasting error; the bytes read are discarded.
 */
#include "parent_watch.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>
#endif

bool quitWhenStdinCloses(QCoreApplication &app)
{
#ifdef Q_OS_UNIX
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, &app] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
            // A closed input stays readable, so the notifier would keep firing until the loop
            // ends.
            notifier->setEnabled(false);
            app.quit();
        }
    });
    return true;
#else
    Q_UNUSED(app);
    return false;
#endif
}
