#include "app/recovery_triggers.h"

#include "platform/system_resume.h"
#include "state/app_state.h"
#include "util/detached.h"

#include <QDebug>
#include <QNetworkInformation>

RecoveryTriggers::RecoveryTriggers(AppState &state, std::unique_ptr<SystemResumeWatcher> resume,
                                   std::chrono::milliseconds settle, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_resume(std::move(resume))
{
    for (QTimer *timer : {&m_resumeSettle, &m_networkSettle}) {
        timer->setSingleShot(true);
        timer->setInterval(settle);
    }
    connect(&m_networkSettle, &QTimer::timeout, this, [this] { Detached::start(m_state.handleNetworkChanged()); });

    if (m_resume)
        connect(m_resume.get(), &SystemResumeWatcher::resumed, this, &RecoveryTriggers::onResumed);

    // No backend (no NetworkManager, for instance): no network events, nothing else changes.
    if (QNetworkInformation::loadDefaultBackend()) {
        QNetworkInformation *info = QNetworkInformation::instance();
        connect(info, &QNetworkInformation::reachabilityChanged, this, &RecoveryTriggers::onNetworkChanged);
        connect(info, &QNetworkInformation::transportMediumChanged, this, &RecoveryTriggers::onNetworkChanged);
        m_watchesNetwork = true;
    }
    qInfo().noquote() << QStringLiteral("VeyraVPN watches wake-ups: %1, network changes: %2")
                             .arg(m_resume && m_resume->isWatching() ? QStringLiteral("yes") : QStringLiteral("no"),
                                  m_watchesNetwork ? QStringLiteral("yes") : QStringLiteral("no"));
}

RecoveryTriggers::~RecoveryTriggers() = default;

void RecoveryTriggers::onResumed()
{
    // The first wake-up is checked at once. Windows tells every top-level
    // window, so copies right after it are dropped.
    if (m_resumeSettle.isActive())
        return;
    m_resumeSettle.start();
    Detached::start(m_state.handleSystemResumed());
}

void RecoveryTriggers::onNetworkChanged()
{
    // Networks settle in steps (link, address, route): measure once they did.
    m_networkSettle.start();
}
