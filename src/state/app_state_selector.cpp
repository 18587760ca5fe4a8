/*
 * Runs each tick of the followed AppState through the subclass's takeSnapshot and announces
 * valueChanged only when that reports a difference. A newly set state is snapshotted before its
 * ticks are connected and is announced regardless of the result.
 */
#include "state/app_state_selector.h"

#include "app/app_scope.h"

AppStateSelectorBase::AppStateSelectorBase(QObject *parent)
    : QObject(parent)
{
}

void AppStateSelectorBase::setState(AppState *state)
{
    if (state == m_state)
        return;
    // Otherwise a previous state that is still alive would keep driving handleChange.
    disconnect(m_connection);
    m_state = state;
    if (m_state) {
        takeSnapshot(*m_state);
        // Direct connection: the snapshot is compared synchronously, inside the notification.
        m_connection = connect(m_state, &AppState::ticked, this, &AppStateSelectorBase::handleChange, Qt::DirectConnection);
    }
    Q_EMIT stateChanged();
    Q_EMIT valueChanged();
}

void AppStateSelectorBase::componentComplete()
{
    if (!m_state)
        setState(AppScope::read());
}

void AppStateSelectorBase::resnapshot()
{
    if (m_state)
        takeSnapshot(*m_state);
}

void AppStateSelectorBase::handleChange()
{
    if (!m_state)
        return;
    if (takeSnapshot(*m_state))
        Q_EMIT valueChanged();
}
