#pragma once

#include <QString>

// What the state writer stores in round N, shared with the tests that check
// the file it leaves behind.
namespace StateWriterNames {

inline QString token(qint64 n) { return QStringLiteral("token-%1").arg(n); }
inline QString email(qint64 n) { return QStringLiteral("user-%1@mail.example").arg(n); }
inline QString baseUrl(qint64 n) { return QStringLiteral("https://panel-%1.example").arg(n); }

// The round of a stored token, or -1 when it is not one of ours.
inline qint64 roundOfToken(const QString &token)
{
    if (!token.startsWith(QLatin1String("token-")))
        return -1;
    bool ok = false;
    const qint64 n = token.mid(6).toLongLong(&ok);
    return ok ? n : -1;
}

} // namespace StateWriterNames
