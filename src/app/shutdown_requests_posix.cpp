/*
 * A signal travels from the handler through a non-blocking pipe to a socket notifier, whose slot
 * runs in the event loop and calls quit() there. The pipe's descriptors are file-level state
 * because a signal handler receives little more than the signal number. install() creates pipe and
 * notifier before it registers the handler, so the handler has a descriptor to write to.
 */
#include "app/shutdown_requests.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The signal handler may only write to a pipe; the event loop reads it.
int _requestPipe[2] = {-1, -1};

extern "C" void _onShutdownSignal(int signal)
{
    // write() may change errno while the interrupted code is about to read its own value.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: a full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t written = ::write(_requestPipe[1], &number, 1);
    errno = savedErrno;
}

} // namespace

namespace ShutdownRequests {

void install(QCoreApplication &app)
{
    if (_requestPipe[0] >= 0)
        return;
    if (::pipe2(_requestPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("VeyraVPN cannot watch for termination signals: %s", std::strerror(errno));
        // Keeps the guard above open, so a later call can try again.
        _requestPipe[0] = _requestPipe[1] = -1;
        return;
    }

    auto *notifier = new QSocketNotifier(_requestPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        std::array<unsigned char, 16> numbers {};
        ssize_t count = 0;
        // Reads until the pipe is empty, so signals that pile up lead to one quit().
        while ((count = ::read(_requestPipe[0], numbers.data(), numbers.size())) > 0) {
            for (ssize_t i = 0; i < count; ++i)
                qInfo("VeyraVPN received signal %d: shutting down", int(numbers[size_t(i)]));
        }
        QCoreApplication::quit();
    });

    struct sigaction action {};
    action.sa_handler = &_onShutdownSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0)
            qWarning("VeyraVPN cannot handle signal %d: %s", signal, std::strerror(errno));
    }
}

} // namespace ShutdownRequests
