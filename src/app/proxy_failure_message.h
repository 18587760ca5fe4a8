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
// A failure text split for reading: one sentence for everyone, and what only
// helps a diagnosis (the code, the core's output) for the details.
struct Parts
{
    QString summary;
    QString details;
};
Parts split(const QString &message);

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
    // The failure's readable sentence (the rest goes to the bar's details).
    Q_INVOKABLE static QString summary(const QString &message) { return ProxyFailureMessage::split(message).summary; }

private:
    QPointer<AppState> m_state;
};
