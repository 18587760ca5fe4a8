#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppState;

// Pull-to-refresh of the home screen: reloads the nodes and says while it waits.
class HomeRefreshController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit HomeRefreshController(QObject *parent = nullptr);

    void setState(AppState *state) { m_state = state; }
    bool refreshing() const { return m_refreshing; }

    // A pull while one reload is still running adds nothing.
    Q_INVOKABLE void refresh();
    QCoro::Task<> refreshTask();

Q_SIGNALS:
    void refreshingChanged();

private:
    void setRefreshing(bool refreshing);

    QPointer<AppState> m_state;
    bool m_refreshing = false;
};
