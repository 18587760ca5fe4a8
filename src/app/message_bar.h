#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The one transient message bar at the bottom of the window. A new message
// replaces the shown one; each stays for four seconds, one with an action
// (such as "重新连接") for eight, so that there is time to reach it.
class MessageBar : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // The action's label; empty when the message offers none.
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    // Technical details behind a 详情 toggle (codes, a core's last lines); empty when none.
    Q_PROPERTY(QString details READ details NOTIFY changed)
    // The details are open: the bar then stays until closed.
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY changed)
    // The message was copied since it was shown.
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
    // Room a bottom navigation takes at the window's foot; the bar floats above it.
    Q_PROPERTY(qreal bottomInset READ bottomInset WRITE setBottomInset NOTIFY changed)

public:
    explicit MessageBar(QObject *parent); // not default-constructible: QML uses create()

    static MessageBar *instance();
    static MessageBar *create(QQmlEngine *, QJSEngine *);

    QString text() const { return m_text; }
    QString actionText() const { return m_actionText; }
    bool shown() const { return m_shown; }
    QString details() const { return m_details; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    bool copied() const { return m_copied; }
    qreal bottomInset() const { return m_bottomInset; }
    void setBottomInset(qreal inset);

    Q_INVOKABLE void show(const QString &text);
    // A message with one action; pressing it hides the bar and runs `action`.
    void show(const QString &text, const QString &actionText, std::function<void()> action);
    // A message whose details open on demand, with an optional action.
    void showWithDetails(const QString &text, const QString &details, const QString &actionText = {},
                         std::function<void()> action = {});
    // Puts the message and its details on the clipboard.
    Q_INVOKABLE void copyDetails();
    // Controls the bar must never cover (start and stop): it finds room beside them.
    Q_INVOKABLE void keepClear(QQuickItem *item);
    // The kept-clear controls still alive, for the bar's view.
    Q_INVOKABLE QVariantList keptClear() const;
    Q_INVOKABLE void hide();
    Q_INVOKABLE void triggerAction();

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    QString m_actionText;
    QString m_details;
    bool m_expanded = false;
    bool m_copied = false;
    QList<QPointer<QQuickItem>> m_keepClear;
    std::function<void()> m_action;
    bool m_shown = false;
    qreal m_bottomInset = 0;
    QTimer m_timer;
};
