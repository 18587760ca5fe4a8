#pragma once

#include "services/proxy_controller.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// What the client and the system helper say to each other over the helper's
// local socket: one compact JSON object per line, each way.
//
//   client -> helper   {"id": N, "op": "start", "fields": {...}}   (CoreOutboundFields)
//                      {"id": N, "op": "stop"}  |  {"id": N, "op": "status"}
//                      {"id": N, "op": "describe"}                  (for a diagnostics report)
//   helper -> client   {"id": N, "status": {...}}                  (ProxyStatus)
//                      {"id": N, "core": {"version", "manifestCheck", "recentOutput"}}
//                      {"id": N, "error": {"code", "message", "detail"?}}
//                      {"event": "status", "status": {...}}         (the core exited)
//
// Every answer carries the id of its request; requests on one connection are
// answered in order. The helper ends the tunnel when the connection closes.
namespace HelperProtocol {

using Json = nlohmann::ordered_json;

inline constexpr const char *kDefaultSocketPath = "/run/veyravpn/helper.sock";
// A line longer than this is refused and the connection closed.
inline constexpr qsizetype kMaxLineBytes = 64 * 1024;

QByteArray encode(const Json &message);

Json statusToJson(const ProxyStatus &status);
// Lenient on what it reads (missing members become not running, no error).
ProxyStatus statusFromJson(const Json &json);

// The core's facts for a report. Sends at most kMaxReportLines of its output,
// each cut to kMaxReportLineChars, so that an answer stays within a line.
inline constexpr int kMaxReportLines = 40;
inline constexpr int kMaxReportLineChars = 400;
Json factsToJson(const CoreReportFacts &facts);
// Lenient like statusFromJson: what is missing or not text is left out.
CoreReportFacts factsFromJson(const Json &json);

Json errorToJson(const ProxyException &error);
ProxyException errorFromJson(const Json &json);

// Splits a byte stream into lines of at most kMaxLineBytes.
class LineReader
{
public:
    void append(const QByteArray &bytes);
    // The next complete line without its line break, if any.
    std::optional<QByteArray> next();
    // A line grew past the limit: the peer is not speaking this protocol.
    bool overflowed() const { return m_overflowed; }

private:
    QByteArray m_buffer;
    qsizetype m_scanned = 0; // bytes of m_buffer known to hold no line break
    bool m_overflowed = false;
};

} // namespace HelperProtocol
