#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// Traffic through the core's outbound tagged "proxy", as its metrics endpoint
// reports it: bytes since the core started.
struct TrafficCounters
{
    qint64 uplinkBytes = 0;
    qint64 downlinkBytes = 0;

    bool operator==(const TrafficCounters &) const = default;
};

// Reads the counters from a "/debug/vars" document. Absent when the body is not
// a strict UTF-8 JSON object with an object at "stats" → "outbound" → "proxy";
// a counter that is missing or unreadable there counts as 0.
std::optional<TrafficCounters> parseTrafficCounters(const QByteArray &body);
