/*
 * Turns cumulative byte counters into average speeds over a sliding window. record recomputes the
 * speeds, tick appends them to the histories, and clear drops everything. Readings stay strictly
 * ascending in time, which trimming from the front relies on.
 */
#include "state/traffic_meter.h"

TrafficMeter::TrafficMeter(std::chrono::milliseconds window)
    : m_window(window)
{
}

void TrafficMeter::record(std::chrono::milliseconds at, std::optional<Counters> counters)
{
    if (counters) {
        const bool restarted = !m_readings.empty()
            && (counters->uplinkBytes < m_readings.back().counters.uplinkBytes
                || counters->downlinkBytes < m_readings.back().counters.downlinkBytes);
        // A clock that went back makes the old readings meaningless as well.
        if (restarted || (!m_readings.empty() && at <= m_readings.back().at))
            m_readings.clear();
        m_readings.push_back({at, *counters});
    }
    // Also runs when no counters came, so after failed reads the old readings expire and the
    // speeds fall to 0. With a 6 s window at 10 s, a reading from 4 s stays and one from 3 s goes.
    while (!m_readings.empty() && m_readings.front().at < at - m_window)
        m_readings.pop_front();

    m_uplinkPerSecond = 0;
    m_downlinkPerSecond = 0;
    if (m_readings.size() >= 2) {
        const Reading &first = m_readings.front();
        const Reading &last = m_readings.back();
        const double seconds = std::chrono::duration<double>(last.at - first.at).count();
        if (seconds > 0) {
            // For example, 1000 bytes and then 6000 bytes 5 s later give 1000 per second.
            m_uplinkPerSecond = double(last.counters.uplinkBytes - first.counters.uplinkBytes) / seconds;
            m_downlinkPerSecond = double(last.counters.downlinkBytes - first.counters.downlinkBytes) / seconds;
        }
    }
    ++m_revision;
}

void TrafficMeter::tick()
{
    m_uplinkHistory.push_back(m_uplinkPerSecond);
    m_downlinkHistory.push_back(m_downlinkPerSecond);
    if (m_uplinkHistory.size() > kHistoryLength) {
        m_uplinkHistory.pop_front();
        m_downlinkHistory.pop_front();
    }
    ++m_revision;
}

void TrafficMeter::clear()
{
    // Without readings the speeds are already 0, so repeated calls leave the revision alone.
    if (m_readings.empty() && m_uplinkHistory.empty())
        return;
    m_readings.clear();
    m_uplinkHistory.clear();
    m_downlinkHistory.clear();
    m_uplinkPerSecond = 0;
    m_downlinkPerSecond = 0;
    ++m_revision;
}
