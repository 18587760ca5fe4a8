#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

// Value formatting shared by every screen.
namespace Format {

// "0 B", "1023 B", "1.5 KB", "2.0 KB", "1 GB" … up to PB.
QString formatBytes(qint64 bytes);
// A speed in bytes per second: "0 B/s", "850 KB/s", "1.2 MB/s", "12 MB/s"
// (one decimal below 10 of a unit, none above); negative counts as zero.
QString formatSpeed(double bytesPerSecond);
// The local calendar date "yyyy-MM-dd"; nothing for an absent or zero timestamp.
std::optional<QString> formatDate(std::optional<qint64> unixSeconds);
// formatDate followed by a blank and the local time of day, hours and minutes
// (2025-03-07 14:05): a conversation shows when each message came.
std::optional<QString> formatDateTime(std::optional<qint64> unixSeconds);
// "hh:mm:ss" with hours uncapped; negative durations count as zero.
QString formatDurationHms(std::chrono::microseconds duration);

} // namespace Format

// The same formatters for views.
class Formatter : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Format)
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static QString bytes(double bytes) { return Format::formatBytes(static_cast<qint64>(bytes)); }
    Q_INVOKABLE static QString speed(double bytesPerSecond) { return Format::formatSpeed(bytesPerSecond); }
    // Empty text for an absent or zero timestamp.
    Q_INVOKABLE static QString date(double unixSeconds);
    Q_INVOKABLE static QString durationHms(double seconds);
};
