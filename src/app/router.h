#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Named routes over one StackView. C++ keeps the route table and the stack of
// route names; the window's StackView performs what `navigationRequested` asks.
class Router : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList stack READ stack NOTIFY stackChanged)
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY stackChanged)

public:
    enum Operation { Push, Replace, PushAndClear, Pop };
    Q_ENUM(Operation)

    // No default argument: QML must take the instance the root installs (create()).
    explicit Router(QObject *parent);

    // The route names of the application, in table order.
    static QStringList routeNames();
    // The view file of a route, or an empty URL for an unknown name.
    Q_INVOKABLE static QUrl pageUrl(const QString &route);
    // Pages fade and slide in, except the splash route and when the
    // platform asks for reduced motion.
    static bool animates(const QString &route, bool reduceMotion);

    Q_INVOKABLE bool push(const QString &route, const QVariantMap &properties = {});
    Q_INVOKABLE bool replace(const QString &route, const QVariantMap &properties = {});
    Q_INVOKABLE bool pushAndClear(const QString &route, const QVariantMap &properties = {});
    Q_INVOKABLE bool pop();

    QStringList stack() const { return m_stack; }
    QString currentRoute() const { return m_stack.isEmpty() ? QString() : m_stack.constLast(); }

    // The instance QML gets; the application root installs its own.
    static void provide(Router *router);
    // The installed instance, or nullptr outside the application.
    static Router *current();
    static Router *create(QQmlEngine *, QJSEngine *);

Q_SIGNALS:
    void navigationRequested(Router::Operation operation, const QString &route, const QUrl &page,
                             const QVariantMap &properties, bool animated);
    void stackChanged();

private:
    bool navigate(Operation operation, const QString &route, const QVariantMap &properties);

    QStringList m_stack;
};
