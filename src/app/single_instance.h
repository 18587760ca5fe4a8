#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One client per user, so that two never fight over one core. The first
// launch holds a lock file and listens on a local socket private to the user
// (in the user's runtime folder); a later launch asks it to show its window
// and leaves. Both ends check that the other runs as the same user before
// acting on what it says.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `directory`: where the lock and the socket live; empty: defaultDirectory().
    explicit SingleInstance(QString directory = {}, QObject *parent = nullptr);

    // The user's runtime folder ($XDG_RUNTIME_DIR) when it is a private folder
    // of this user; otherwise (none, or one that another user made) a folder
    // of the client's own in the user's cache folder, made private here.
    static QString defaultDirectory();
    static QString defaultDirectory(const QString &runtimeFolder);
    ~SingleInstance() override;

    // Takes the lock and starts listening; false when another launch holds it
    // (a lock left by a process that is gone is taken over).
    bool claim();

    // For a launch that could not claim: asks the first one to show its window,
    // waiting at most `timeoutMs` for it to answer. True when it answered.
    bool activateRunning(int timeoutMs = 5000);

    QString socketPath() const;

Q_SIGNALS:
    // Another launch asked for the window.
    void activationRequested();

private:
    void onNewConnection();

    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
