// 修复网络: removing what VeyraVPN left behind, and the network held by a
// kill switch table that a crash left.
#include "state/app_state.h"

#include "state/network_repair_text.h"
#include "util/detached.h"
#include "util/error_history.h"

#include <QPointer>

bool AppState::leftoverNetworkHeld() const
{
    // An established connection hides the finding even if the flag is still set.
    return m_leftoverNetworkHeld && !m_connected;
}

QCoro::Task<> AppState::checkLeftovers()
{
    if (!m_services.proxyController)
        co_return;
    QPointer<AppState> self(this);
    const NetworkLeftovers found = co_await m_services.proxyController->leftovers();
    // A connection may have come up during the wait, and the finding then no longer applies. An
    // unchanged result also ends here, so repeated checks do not announce the same held network
    // twice.
    if (!self || m_disposed || m_connected || found.networkHeld == m_leftoverNetworkHeld)
        co_return;
    m_leftoverNetworkHeld = found.networkHeld;
    notify();
    if (m_leftoverNetworkHeld)
        Q_EMIT networkHeldFound();
}

QCoro::Task<> AppState::repairNetwork()
{
    // Only one repair runs at a time; a request made meanwhile is dropped, not queued.
    if (m_repairingNetwork || !m_services.proxyController)
        co_return;
    QPointer<AppState> self(this);
    m_repairingNetwork = true;
    notify();
    QString sentence;
    bool failed = false;
    try {
        const QStringList removed = co_await m_services.proxyController->repairNetwork();
        if (!self)
            co_return;
        sentence = NetworkRepairText::sentence(removed);
        // Cleared only on success, so after a failed repair the held network is still shown.
        m_leftoverNetworkHeld = false;
    } catch (const ProxyException &error) {
        // A ProxyException supplies its own code and message for the history and the user. Other
        // standard exceptions get a fixed sentence and code in the next handler.
        if (!self)
            co_return;
        failed = true;
        sentence = QStringLiteral("修复网络失败：") + error.message();
        ErrorHistory::instance().record(error.code(), sentence);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        failed = true;
        sentence = QStringLiteral("修复网络失败，请稍后重试。");
        ErrorHistory::instance().record(QStringLiteral("REPAIR_FAILED"), sentence);
    }
    // The flag and the result are set before the notify, so views that read them see the repair as
    // finished. The signal follows for success and failure alike, told apart by its second
    // argument.
    m_repairingNetwork = false;
    m_repairResult = sentence;
    notify();
    Q_EMIT networkRepaired(sentence, failed);
}

void AppState::requestRepairNetwork()
{
    Detached::start(repairNetwork());
}
