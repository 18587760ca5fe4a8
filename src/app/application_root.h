#pragma once

#include "app/router.h"
#include "state/app_services.h"

#include <QObject>
#include <memory>

class AppState;

// The composition root: creates every long-lived service once, hands them to
// the one AppState, publishes it to the views, forwards lifecycle events and
// disposes the state when the window goes away.
class ApplicationRoot : public QObject
{
    Q_OBJECT

public:
    explicit ApplicationRoot(QObject *parent = nullptr);
    ~ApplicationRoot() override;

    AppState &state() const { return *m_state; }
    Router &router() { return m_router; }

private:
    void onApplicationStateChanged(Qt::ApplicationState state);

    Router m_router;
    AppServices m_services;
    std::unique_ptr<AppState> m_state;
};
