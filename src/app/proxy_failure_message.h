#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppState;

// A proxy failure in the message bar: a fresh bar each time, so that the same
// failure twice is seen twice, with "重新连接" when the state offers it (a
// core that stopped on its own). Views call it from AppState::proxyFailed.
namespace ProxyFailureMessage {
void show(AppState &state, const QString &message);
}

class ProxyFailureNotice : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ProxyFailureNotice(QObject *parent = nullptr);

    // The scope's state unless a test hands in its own.
    void setState(AppState *state) { m_state = state; }

    Q_INVOKABLE void show(const QString &message);

private:
    QPointer<AppState> m_state;
};
