#include "app/single_instance.h"

#include "platform/local_peer.h"
#include "platform/private_files.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const QByteArray _activateRequest = "activate\n";
const QByteArray _activateAnswer = "ok\n";

} // namespace

QString SingleInstance::defaultDirectory()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#else
    return defaultDirectory(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
#endif
}

QString SingleInstance::defaultDirectory(const QString &runtimeFolder)
{
    // Without one, the lock would land in the working folder and the socket
    // in /tmp, where another user could answer and stop every launch.
    if (QDir::isAbsolutePath(runtimeFolder) && PrivateFiles::createFolder(runtimeFolder))
        return runtimeFolder;
    const QString cacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString base = QDir::isAbsolutePath(cacheHome) ? cacheHome : QDir::homePath() + QStringLiteral("/.cache");
    return QDir::cleanPath(base + QStringLiteral("/Orlivo/instance"));
}

SingleInstance::SingleInstance(QString directory, QObject *parent)
    : QObject(parent)
    , m_directory(directory.isEmpty() ? defaultDirectory() : std::move(directory))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::socketPath() const
{
#ifdef Q_OS_WIN
    // A named pipe, named per user folder; UserAccessOption limits it to the user.
    const QByteArray user = QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("VeyraVPN-") + QString::fromLatin1(user);
#else
    return QDir(m_directory).filePath(QStringLiteral("veyravpn.socket"));
#endif
}

bool SingleInstance::claim()
{
    QString folderError;
    if (!PrivateFiles::createFolder(m_directory, &folderError)) {
        // Not private to the user: whoever else can write there could hold
        // the lock or answer in our name. Run unguarded rather than not at all.
        qWarning().noquote() << QStringLiteral("VeyraVPN cannot use %1 for its instance lock (%2); later launches will not find this one")
                                    .arg(m_directory, folderError);
        return true;
    }
    m_lock = std::make_unique<QLockFile>(QDir(m_directory).filePath(QStringLiteral("veyravpn.lock")));
    // Only a lock whose owner is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        const bool heldByAnother = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        if (heldByAnother)
            return false;
        // No place for the lock (an unwritable runtime folder): run unguarded
        // rather than not at all.
        qWarning().noquote() << QStringLiteral("VeyraVPN cannot take its instance lock in %1; later launches will not find this one")
                                    .arg(m_directory);
        return true;
    }
    // The lock is ours: a socket still there was left by a process that is gone.
    QLocalServer::removeServer(socketPath());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!m_server->listen(socketPath()))
        qWarning().noquote() << QStringLiteral("VeyraVPN cannot listen for later launches on %1: %2").arg(socketPath(), m_server->errorString());
    return true;
}

bool SingleInstance::activateRunning(int timeoutMs)
{
    // Runs before any window exists, so waiting here blocks nothing the user sees.
    // The first launch may hold the lock a moment before it listens.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(std::min<qint64>(deadline.remainingTime(), 1000)))) {
            if (!LocalPeer::isSameUser(socket.socketDescriptor())) {
                qWarning().noquote() << QStringLiteral("VeyraVPN: %1 belongs to another user; not asking it").arg(socketPath());
                return false;
            }
            socket.write(_activateRequest);
            socket.flush();
            while (socket.bytesAvailable() < _activateAnswer.size() && !deadline.hasExpired()) {
                if (!socket.waitForReadyRead(int(deadline.remainingTime())))
                    break;
            }
            if (socket.readAll().startsWith(_activateAnswer))
                return true;
            break;
        }
        QThread::msleep(100);
    }
    qWarning().noquote() << QStringLiteral("VeyraVPN is already running but did not answer; not starting a second client");
    return false;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!LocalPeer::isSameUser(socket->socketDescriptor())) {
            qWarning().noquote() << QStringLiteral("VeyraVPN ignores a launch request from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // A peer that sends junk without a line end is not kept forever.
                if (socket->bytesAvailable() > 64)
                    socket->abort();
                return;
            }
            const QByteArray request = socket->readLine();
            if (request == _activateRequest) {
                socket->write(_activateAnswer);
                socket->flush();
                Q_EMIT activationRequested();
            }
            socket->disconnectFromServer();
        });
    }
}
