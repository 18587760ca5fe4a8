#pragma once

#include <QObject>
#include <QTimer>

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
    // Room a bottom navigation takes at the window's foot; the bar floats above it.
    Q_PROPERTY(qreal bottomInset READ bottomInset WRITE setBottomInset NOTIFY changed)

public:
    explicit MessageBar(QObject *parent); // not default-constructible: QML uses create()

    static MessageBar *instance();
    static MessageBar *create(QQmlEngine *, QJSEngine *);

    QString text() const { return m_text; }
    QString actionText() const { return m_actionText; }
    bool shown() const { return m_shown; }
    qreal bottomInset() const { return m_bottomInset; }
    void setBottomInset(qreal inset);

    Q_INVOKABLE void show(const QString &text);
    // A message with one action; pressing it hides the bar and runs `action`.
    void show(const QString &text, const QString &actionText, std::function<void()> action);
    Q_INVOKABLE void hide();
    Q_INVOKABLE void triggerAction();

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    QString m_actionText;
    std::function<void()> m_action;
    bool m_shown = false;
    qreal m_bottomInset = 0;
    QTimer m_timer;
};
