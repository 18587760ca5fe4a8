#pragma once

#include <QDateTime>
#include <QtGlobal>

// The units and the clock of the simulator's records: seconds since the epoch
// and bytes, as the panel answers them.
namespace SimClock {

inline constexpr qint64 kDay = 24 * 3600;
inline constexpr qint64 kGiB = qint64(1) << 30;

inline qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace SimClock
