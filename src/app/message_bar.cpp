#include "app/message_bar.h"

#include <QQmlEngine>

MessageBar::MessageBar(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(4000);
    connect(&m_timer, &QTimer::timeout, this, &MessageBar::hide);
}

MessageBar *MessageBar::instance()
{
    static MessageBar bar(nullptr);
    return &bar;
}

MessageBar *MessageBar::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

void MessageBar::show(const QString &text)
{
    show(text, QString(), {});
}

void MessageBar::show(const QString &text, const QString &actionText, std::function<void()> action)
{
    if (text.isEmpty())
        return;
    m_text = text;
    const bool withAction = !actionText.isEmpty() && action;
    m_actionText = withAction ? actionText : QString();
    m_action = withAction ? std::move(action) : std::function<void()>();
    m_shown = true;
    m_timer.start(withAction ? 8000 : 4000);
    Q_EMIT changed();
}

void MessageBar::triggerAction()
{
    if (!m_shown || !m_action)
        return;
    // Hidden first: the action may well show a message of its own.
    const std::function<void()> action = std::move(m_action);
    m_action = {};
    hide();
    action();
}

void MessageBar::hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_action = {};
    m_timer.stop();
    Q_EMIT changed();
}

void MessageBar::setBottomInset(qreal inset)
{
    if (qFuzzyCompare(inset + 1, m_bottomInset + 1))
        return;
    m_bottomInset = inset;
    Q_EMIT changed();
}
