/*
 * Turns a raw failure text into one sentence plus details and puts both in the message bar.
 * split() recognises the coded form by a pattern and otherwise cuts at the first line break;
 * show() adds the reconnect action when the state allows it. ProxyFailureNotice makes this
 * callable from QML and prefers the state it was given over the scope's.
 */
#include "app/proxy_failure_message.h"

#include "app/app_scope.h"
#include "app/message_bar.h"
#include "state/app_state.h"

#include <QRegularExpression>

ProxyFailureMessage::Parts ProxyFailureMessage::split(const QString &message)
{
    // "启动代理失败 [CODE]：message：detail", as a failed start or stop writes it.
    static const QRegularExpression coded(QStringLiteral("^(\\S+) \\[([A-Z0-9_]+)\\]：([^\\n：]*)(?:：([\\s\\S]*))?$"));
    const QString text = message.trimmed();
    const QRegularExpressionMatch match = coded.match(text);
    if (match.hasMatch()) {
        // "启动代理失败 [E_PORT]：端口被占用：bind failed" gives the summary "启动代理失败：端口被占用。" and the details
        // "错误代码：E_PORT", then "bind failed" on a line of its own.
        QString summary = match.captured(1) + QStringLiteral("：") + match.captured(3).trimmed();
        if (!summary.endsWith(u'。'))
            summary += u'。';
        QString details = QStringLiteral("错误代码：") + match.captured(2);
        const QString detail = match.captured(4).trimmed();
        if (!detail.isEmpty())
            details += u'\n' + detail;
        return {summary, details};
    }
    // Anything else: its first line is the sentence, the rest the details.
    const qsizetype newline = text.indexOf(u'\n');
    if (newline < 0)
        return {text, QString()};
    return {text.left(newline).trimmed(), text.mid(newline + 1).trimmed()};
}

void ProxyFailureMessage::show(AppState &state, const QString &message)
{
    MessageBar *bar = MessageBar::instance();
    // Hiding first makes shown go false and true again, which a view can notice even when the text
    // is the same.
    bar->hide();
    const Parts parts = split(message);
    if (!state.canReconnect()) {
        bar->showWithDetails(parts.summary, parts.details);
        return;
    }
    // The button may be pressed after the state is gone; the guarded pointer then makes the action
    // do nothing.
    bar->showWithDetails(parts.summary, parts.details, QStringLiteral("重新连接"), [guard = QPointer<AppState>(&state)] {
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
    // With neither a state of its own nor a current one, the message is dropped.
    if (AppState *state = m_state ? m_state.data() : AppScope::current())
        ProxyFailureMessage::show(*state, message);
}
