#include "app/proxy_failure_message.h"

#include "app/app_scope.h"
#include "app/message_bar.h"
#include "state/app_state.h"

void ProxyFailureMessage::show(AppState &state, const QString &message)
{
    MessageBar *bar = MessageBar::instance();
    bar->hide();
    if (!state.canReconnect()) {
        bar->show(message);
        return;
    }
    bar->show(message, QStringLiteral("重新连接"), [guard = QPointer<AppState>(&state)] {
        if (guard)
            guard->reconnect();
    });
}

ProxyFailureNotice::ProxyFailureNotice(QObject *parent)
    : QObject(parent)
{
}

void ProxyFailureNotice::show(const QString &message)
{
    if (AppState *state = m_state ? m_state.data() : AppScope::current())
        ProxyFailureMessage::show(*state, message);
}
