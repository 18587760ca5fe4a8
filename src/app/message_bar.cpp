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
    if (text.isEmpty())
        return;
    m_text = text;
    m_shown = true;
    m_timer.start();
    Q_EMIT changed();
}

void MessageBar::hide()
{
    if (!m_shown)
        return;
    m_shown = false;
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
