/*
 * Turns a listening Unix socket into a run of accepted() signals. Either listen() makes the socket
 * or adopt() takes one that already listens; both end in _start(), which puts a read notifier on
 * it, and from then on the event loop enters _acceptAll() when connections wait. A spare
 * descriptor is held open so that a full descriptor table can still be worked through. close()
 * undoes all this and may run twice, since each member is reset as it is released.
 */
#include "helper/helper_listener.h"

#include <QDebug>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Gives -1 when even this open fails; _acceptAll() then skips the reserve and falls back to its
// timed retry.
int _openReserve()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

} // namespace

HelperListener::HelperListener(QObject *parent) : QObject(parent) {}

HelperListener::~HelperListener()
{
    close();
}

bool HelperListener::listen(const QString &path, QString *error)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Equality is refused too, to leave room for the closing zero that the zeroed address
    // supplies: with Linux's 108-byte sun_path the longest path is 107 bytes.
    if (size_t(encoded.size()) >= sizeof address.sun_path) {
        *error = QStringLiteral("socket path too long: %1").arg(path);
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::unlink(encoded.constData());
    // Anyone may connect: who may start a tunnel is decided per request.
    if (::bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::chmod(encoded.constData(), 0666) != 0
        || ::listen(descriptor, SOMAXCONN) != 0) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(descriptor);
        return false;
    }
    m_ownPath = path;
    _start(descriptor);
    return true;
}

bool HelperListener::adopt(int descriptor, QString *error)
{
    int listening = 0;
    socklen_t length = sizeof listening;
    // On refusal the descriptor is left open and stays the caller's.
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening) {
        *error = QStringLiteral("descriptor %1 is not a listening socket").arg(descriptor);
        return false;
    }
    // Neither nft nor the core inherits it.
    ::fcntl(descriptor, F_SETFD, ::fcntl(descriptor, F_GETFD) | FD_CLOEXEC);
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    _start(descriptor);
    return true;
}

void HelperListener::_start(int descriptor)
{
    m_descriptor = descriptor;
    m_reserve = _openReserve();
    m_notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &HelperListener::_acceptAll);
}

void HelperListener::close()
{
    // The notifier goes first, so it never watches a descriptor number that is closed or already
    // reused.
    m_notifier.reset();
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
    if (m_reserve >= 0)
        ::close(std::exchange(m_reserve, -1));
    if (!m_ownPath.isEmpty())
        ::unlink(QFile::encodeName(std::exchange(m_ownPath, QString())).constData());
}

void HelperListener::_acceptAll()
{
    // The descriptor is tested on each pass because a receiver of accepted() may call close()
    // meanwhile.
    while (m_descriptor >= 0) {
        const int connection = ::accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection >= 0) {
            Q_EMIT accepted(connection);
            continue;
        }
        const int error = errno;
        if (error == EINTR || error == ECONNABORTED)
            continue;
        if ((error == EMFILE || error == ENFILE) && m_reserve >= 0) {
            // No descriptor left: take the connection with the reserve's and
            // drop it, so that it does not wake us again and again. The
            // kernel says EMFILE before it looks for a waiting connection, so
            // an empty queue shows only here (EAGAIN): then we are done.
            ::close(std::exchange(m_reserve, -1));
            const int dropped = ::accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC);
            // Saved at once: the close and the reopening of the reserve below may overwrite errno.
            const int droppedError = errno;
            if (dropped >= 0)
                ::close(dropped);
            m_reserve = _openReserve();
            if (dropped >= 0) {
                qWarning().noquote() << "VeyraVPN helper: out of file descriptors; a connection was dropped";
                continue;
            }
            if (droppedError == EINTR || droppedError == ECONNABORTED)
                continue;
            if (droppedError == EAGAIN || droppedError == EWOULDBLOCK)
                return;
        } else if (error == EAGAIN || error == EWOULDBLOCK) {
            return;
        }
        // Still nothing to take it with: try again shortly instead of
        // spinning on a socket that stays readable.
        qWarning().noquote() << "VeyraVPN helper: accept failed:" << std::strerror(error);
        m_notifier->setEnabled(false);
        // With this object as context the timer is dropped if the listener is destroyed first; if
        // only close() ran, m_notifier is null and stays so.
        QTimer::singleShot(200, this, [this] {
            if (m_reserve < 0)
                m_reserve = _openReserve();
            if (m_notifier)
                m_notifier->setEnabled(true);
        });
        return;
    }
}
