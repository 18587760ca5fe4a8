/*
 * Holds the state of one message and its countdown, which the view reads through properties
 * sharing the changed() signal. Both show() overloads end in showWithDetails(), which overwrites
 * the previous message and restarts the single timer. The timeout, a caller or triggerAction()
 * then leads to hide(). Text and details stay in place after hiding, so m_shown alone tells
 * whether a message is current.
 */
#include "app/message_bar.h"

#include <QClipboard>
#include <QGuiApplication>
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
    // The bar is a function-local static, so the QML engine must not take ownership and delete it.
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

void MessageBar::show(const QString &text)
{
    show(text, QString(), {});
}

void MessageBar::show(const QString &text, const QString &actionText, std::function<void()> action)
{
    showWithDetails(text, QString(), actionText, std::move(action));
}

void MessageBar::showWithDetails(const QString &text, const QString &details, const QString &actionText,
                                 std::function<void()> action)
{
    // An empty text changes nothing: a message already shown keeps its place and its remaining
    // time.
    if (text.isEmpty())
        return;
    m_text = text;
    m_details = details;
    m_expanded = false;
    m_copied = false;
    // Label and callback count only as a pair; one without the other is treated as no action.
    const bool withAction = !actionText.isEmpty() && action;
    m_actionText = withAction ? actionText : QString();
    m_action = withAction ? std::move(action) : std::function<void()>();
    m_shown = true;
    // Time to reach the action or the 详情 toggle.
    m_timer.start(withAction || !m_details.isEmpty() ? 8000 : 4000);
    Q_EMIT changed();
}

void MessageBar::triggerAction()
{
    if (!m_shown || !m_action)
        return;
    // Hidden first: the action may well show a message of its own.
    const std::function<void()> action = std::move(m_action);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly. The local
    // one keeps the callable alive even if the action shows a message that fills m_action again.
    m_action = {};
    hide();
    action();
}

void MessageBar::setExpanded(bool expanded)
{
    // Setting the same value returns here; otherwise a repeated false would restart the eight
    // seconds.
    if (!m_shown || m_details.isEmpty() || expanded == m_expanded)
        return;
    m_expanded = expanded;
    // Open details are being read: they stay until closed.
    if (m_expanded)
        m_timer.stop();
    else
        m_timer.start(8000);
    Q_EMIT changed();
}

void MessageBar::copyDetails()
{
    if (!m_shown)
        return;
    QString text = m_text;
    if (!m_details.isEmpty())
        text += u'\n' + m_details;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    m_copied = true;
    Q_EMIT changed();
}

void MessageBar::keepClear(QQuickItem *item)
{
    // Pointers to destroyed items have turned null; dropping them on each call keeps the list from
    // growing as controls come and go.
    m_keepClear.removeIf([](const QPointer<QQuickItem> &kept) { return kept.isNull(); });
    if (item && !m_keepClear.contains(item))
        m_keepClear.append(item);
}

QVariantList MessageBar::keptClear() const
{
    QVariantList items;
    for (const QPointer<QQuickItem> &item : m_keepClear) {
        // Only keepClear() prunes the list, so an item that died since its last call is still met
        // here as null.
        if (item)
            items.append(QVariant::fromValue(static_cast<QObject *>(item.data())));
    }
    return items;
}

void MessageBar::hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_expanded = false;
    m_action = {};
    m_timer.stop();
    Q_EMIT changed();
}

void MessageBar::setBottomInset(qreal inset)
{
    // qFuzzyCompare() compares relatively and is of no use when one side is 0, so both are shifted
    // by 1: going from 0 to 56 compares 1 with 57 and passes.
    if (qFuzzyCompare(inset + 1, m_bottomInset + 1))
        return;
    m_bottomInset = inset;
    Q_EMIT changed();
}
