// The kill switch: the stored choice, handed to the proxy controller for its
// next start.
#include "state/app_state.h"

#include "state/switch_preference.h"
#include "util/detached.h"

bool AppState::killSwitchSupported() const
{
    return m_services.proxyController && m_services.proxyController->killSwitchSupported();
}

bool AppState::networkHeld() const
{
    return m_services.proxyController && m_services.proxyController->networkHeld();
}

QCoro::Task<> AppState::loadKillSwitch()
{
    if (!m_services.killSwitchPreference)
        co_return;
    QPointer<AppState> self(this);
    const bool stored = co_await m_services.killSwitchPreference->load();
    // The object may be destroyed during the wait, so self is tested before any member is read. A
    // stored value equal to the current one ends here, without a call to the controller or a
    // notify.
    if (!self || stored == m_killSwitch)
        co_return;
    m_killSwitch = stored;
    if (m_services.proxyController)
        m_services.proxyController->setKillSwitch(stored);
    notify();
}

QCoro::Task<> AppState::setKillSwitch(bool on)
{
    if (on == m_killSwitch)
        co_return;
    m_killSwitch = on;
    if (m_services.proxyController)
        m_services.proxyController->setKillSwitch(on);
    notify();
    // The member, the controller and the views have the new value before the save is awaited, so a
    // slow save holds none of them back.
    if (m_services.killSwitchPreference)
        co_await m_services.killSwitchPreference->save(on);
}

void AppState::chooseKillSwitch(bool on)
{
    Detached::start(setKillSwitch(on));
}
