#pragma once

#include "services/proxy_controller.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// What the client and the system helper say to each other over the helper's
// local socket: one compact JSON object per line, each way.
//
//   client -> helper   {"id": N, "op": "start", "fields": {...}, "killSwitch"?: bool}   (CoreOutboundFields)
//                      {"id": N, "op": "stop"}  |  {"id": N, "op": "status"}
//                      {"id": N, "op": "describe"}                  (for a diagnostics report)
//                      {"id": N, "op": "leftovers"}                 (what repair would remove now)
//                      {"id": N, "op": "repair"}                    (remove what was left behind)
//   helper -> client   {"id": N, "status": {...}}                  (ProxyStatus)
//                      {"id": N, "core": {"version", "manifestCheck", "recentOutput"}}
//                      {"id": N, "leftovers": {"networkHeld": bool, "filter": bool, "dns": bool, "core": bool}}
//                      {"id": N, "repair": {"removed": [...]}}     (a subset of "filter", "dns", "core", in that order)
//                      {"id": N, "error": {"code", "message", "detail"?}}
//                      {"event": "status", "status": {...}}         (the core exited)
//
// Every answer carries the id of its request; requests on one connection are
// answered in order. The helper ends the tunnel when the connection closes.
//
// leftovers and repair: "filter" is the table inet veyravpn, "dns" the
// systemd-resolved settings of a tunnel link left over, "core" a stray
// orlivo-core. "networkHeld" is true when the table left is the kill switch's
// block (everything but loopback is blocked) and no tunnel runs; while a
// tunnel runs (anyone's) every member is false, and repair answers the error
// HELPER_TUNNEL_RUNNING ("连接正在运行，请先关闭连接再修复网络") and removes
// nothing. An empty "removed" means nothing was left. Both take the right to
// start a tunnel (root, polkit's verdict or the group), like start and
// describe; others get HELPER_ACCESS_DENIED.
//
// A kill switch's block outlives the helper (killed, crashed) and a failed
// reconnect: it holds until stop, repair, or a new tunnel replaces it.
// A connection that holds no tunnel and sends nothing for 30 s is closed.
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
