#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

// The splash screen's decision: restore the saved state and ask whether the
// stored login is still valid, within 8 s, showing the splash at least 1.2 s,
// then announce the next route exactly once.
class SplashController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using Restore = std::function<QCoro::Task<bool>()>;

    explicit SplashController(QObject *parent = nullptr);

    // Defaults: the application's session restore and login check.
    void setRestore(Restore restore) { m_restore = std::move(restore); }
    void setLimits(std::chrono::milliseconds decideLimit, std::chrono::milliseconds minimumShown);

    // Runs the decision once; later calls do nothing.
    Q_INVOKABLE void start();
    QCoro::Task<> decide();

Q_SIGNALS:
    // "/main" or "/login".
    void decided(const QString &route);

private:
    QCoro::Task<bool> restoreStartupState();

    Restore m_restore;
    std::chrono::milliseconds m_decideLimit{8000};
    std::chrono::milliseconds m_minimumShown{1200};
    bool m_started = false;
    bool m_navigated = false;
};
