/*
 * Appends each failure to one process-wide list and drops the oldest entries once it exceeds
 * kCapacity.
 */
#include "util/error_history.h"

ErrorHistory &ErrorHistory::instance()
{
    static ErrorHistory history;
    return history;
}

void ErrorHistory::record(const QString &code, const QString &message, const QDateTime &time)
{
    m_entries.append({time, code, message});
    if (m_entries.size() > kCapacity)
        m_entries.remove(0, m_entries.size() - kCapacity);
}
