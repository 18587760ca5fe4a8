#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The last failures the user met, with time and code, kept in memory only
// for the diagnostics report. Filled where failures are raised: panel
// requests, proxy starts and stops, the core ending by itself, unhandled errors.
class ErrorHistory
{
public:
    struct Entry
    {
        QDateTime time;
        QString code;
        QString message; // as shown to the user, technical detail included
    };

    static constexpr int kCapacity = 10;

    static ErrorHistory &instance();

    void record(const QString &code, const QString &message, const QDateTime &time = QDateTime::currentDateTime());
    // Oldest first.
    const QList<Entry> &entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

private:
    QList<Entry> m_entries;
};
