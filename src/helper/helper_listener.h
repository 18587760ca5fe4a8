#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

// The helper's listening socket: one systemd passed, or one it made itself.
// Accepting never closes it and never touches its path: when the helper is
// out of file descriptors, the waiting connection is taken and dropped (with
// a descriptor kept in reserve for that), so clients meet a closed connection
// instead of a socket that is gone. Accepted sockets are close-on-exec.
class HelperListener : public QObject
{
    Q_OBJECT

public:
    explicit HelperListener(QObject *parent = nullptr);
    ~HelperListener() override;

    // Listens at `path` (an old socket there is replaced), readable and
    // writable by anyone; the path is removed again with close().
    bool listen(const QString &path, QString *error);
    // Takes over a listening socket systemd passed; its path stays systemd's.
    bool adopt(int descriptor, QString *error);
    void close();

Q_SIGNALS:
    // A new connection's descriptor; the receiver owns it.
    void accepted(int descriptor);

private:
    void _start(int descriptor);
    void _acceptAll();

    int m_descriptor = -1;
    int m_reserve = -1; // /dev/null, given up to take a connection when none is left
    QString m_ownPath; // removed at close; empty for systemd's socket
    std::unique_ptr<QSocketNotifier> m_notifier;
};
