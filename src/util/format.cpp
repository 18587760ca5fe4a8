/*
 * Turns byte counts, speeds, timestamps and durations into display text. The functions in Format
 * do the work and keep no state; Formatter's methods convert the doubles that views pass and
 * forward to them. Timestamps without a usable date give no value, which Formatter turns into
 * empty text.
 */
#include "util/format.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Format {

QString formatBytes(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("0 B");
    static constexpr std::array<const char *, 6> units = {"B", "KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    while (value >= 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    // Only an exactly whole value loses its decimal: 2048 gives "2 KB", but 2049 is 2.00098 and
    // gives "2.0 KB".
    const QString number = value == std::round(value) ? QString::number(value, 'f', 0) : QString::number(value, 'f', 1);
    return number + u' ' + QLatin1String(units[unit]);
}

QString formatSpeed(double bytesPerSecond)
{
    static constexpr std::array<const char *, 5> units = {"B/s", "KB/s", "MB/s", "GB/s", "TB/s"};
    // NaN and infinity count as zero too; infinity would otherwise survive every division and
    // print as "inf".
    double value = std::isfinite(bytesPerSecond) ? std::max(0.0, bytesPerSecond) : 0.0;
    size_t unit = 0;
    // 1023.6 KB/s would read "1024 KB/s": such a value goes up a unit.
    while (value >= 1023.5 && unit < units.size() - 1) {
        value /= 1024;
        ++unit;
    }
    // A tenth that rounds to zero is dropped, so 1.04 reads "1" and 1.2 stays "1.2". The limit is
    // 9.95 because 9.96 would print as "10.0".
    const bool tenths = unit > 0 && value < 9.95 && std::round(value * 10) != std::round(value) * 10;
    return QString::number(value, 'f', tenths ? 1 : 0) + u' ' + QLatin1String(units[unit]);
}

std::optional<QString> formatDate(std::optional<qint64> unixSeconds)
{
    if (!unixSeconds || *unixSeconds == 0)
        return std::nullopt;
    // Beyond this the milliseconds overflow 64 bits: no calendar date.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    if (*unixSeconds > limit || *unixSeconds < -limit)
        return std::nullopt;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*unixSeconds * 1000, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    const QDate date = local.date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QString> formatDateTime(std::optional<qint64> unixSeconds)
{
    const std::optional<QString> date = formatDate(unixSeconds);
    if (!date)
        return std::nullopt;
    // formatDate has already turned away absent and out-of-range values, so the dereference and
    // the multiplication hold here.
    const QTime time = QDateTime::fromMSecsSinceEpoch(*unixSeconds * 1000, Qt::LocalTime).time();
    return *date + QStringLiteral(" %1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString formatDurationHms(std::chrono::microseconds duration)
{
    const qint64 t = std::max<qint64>(0, duration.count());
    const qint64 hours = t / 3'600'000'000;
    // Whole minutes less those in full hours: 3,725 s is 62 minutes, less 60, leaving 2, and the
    // result is "01:02:05".
    const qint64 minutes = t / 60'000'000 - hours * 60;
    const qint64 seconds = t / 1'000'000 - (t / 60'000'000) * 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

} // namespace Format

QString Formatter::date(double unixSeconds)
{
    // The cast drops fractions, so 0.9 becomes zero and gives empty text.
    return Format::formatDate(static_cast<qint64>(unixSeconds)).value_or(QString());
}

QString Formatter::durationHms(double seconds)
{
    return Format::formatDurationHms(std::chrono::microseconds(static_cast<qint64>(seconds * 1e6)));
}
