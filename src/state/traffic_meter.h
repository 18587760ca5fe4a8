#pragma once

#include <QtGlobal>

#include <chrono>
#include <deque>
#include <optional>

// Upload and download speed from the core's byte counters (bytes since the
// core started) as the state reads them (every few seconds while connected),
// and one speed per second of the last minute for the dashboard's chart.
class TrafficMeter
{
public:
    struct Counters
    {
        qint64 uplinkBytes = 0;
        qint64 downlinkBytes = 0;
    };
    static constexpr int kHistoryLength = 60;

    // Readings older than `window` before the newest one no longer count; it
    // spans two of the state's reads (five seconds apart).
    explicit TrafficMeter(std::chrono::milliseconds window = std::chrono::seconds(6));

    // One reading at `at` (any monotonic clock); none when the counters could
    // not be read this time. A counter that went down means a new core (a
    // reconnect): the speed starts again from that reading, never negative.
    void record(std::chrono::milliseconds at, std::optional<Counters> counters);
    // One second passed: the speeds now join the history.
    void tick();
    // Not connected: no speed and no history.
    void clear();

    // Bytes per second between the oldest and newest reading of the window; 0
    // with fewer than two readings there.
    double uplinkPerSecond() const { return m_uplinkPerSecond; }
    double downlinkPerSecond() const { return m_downlinkPerSecond; }
    // One pair of speeds per tick(), oldest first, at most kHistoryLength.
    const std::deque<double> &uplinkHistory() const { return m_uplinkHistory; }
    const std::deque<double> &downlinkHistory() const { return m_downlinkHistory; }
    // Changes whenever the speeds or the history change.
    quint64 revision() const { return m_revision; }

private:
    struct Reading
    {
        std::chrono::milliseconds at;
        Counters counters;
    };

    std::chrono::milliseconds m_window;
    std::deque<Reading> m_readings;
    std::deque<double> m_uplinkHistory;
    std::deque<double> m_downlinkHistory;
    double m_uplinkPerSecond = 0;
    double m_downlinkPerSecond = 0;
    quint64 m_revision = 0;
};
