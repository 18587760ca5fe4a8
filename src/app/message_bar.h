#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The one transient message bar at the bottom of the window. A new message
// replaces the shown one; each stays for four seconds.
class MessageBar : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // Room a bottom navigation takes at the window's foot; the bar floats above it.
    Q_PROPERTY(qreal bottomInset READ bottomInset WRITE setBottomInset NOTIFY changed)

public:
    explicit MessageBar(QObject *parent); // not default-constructible: QML uses create()

    static MessageBar *instance();
    static MessageBar *create(QQmlEngine *, QJSEngine *);

    QString text() const { return m_text; }
    bool shown() const { return m_shown; }
    qreal bottomInset() const { return m_bottomInset; }
    void setBottomInset(qreal inset);

    Q_INVOKABLE void show(const QString &text);
    Q_INVOKABLE void hide();

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    bool m_shown = false;
    qreal m_bottomInset = 0;
    QTimer m_timer;
};
