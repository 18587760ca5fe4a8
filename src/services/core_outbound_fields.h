#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

// Everything the core configuration takes from a node, the proxy mode and the
// user: the builder resolves these from the panel's record (with its aliases
// and defaults) and renders the document from them alone. They are also what
// the client sends the system helper, which never accepts a document.
struct CoreOutboundFields
{
    bool direct = false; // direct mode: the other members are unused
    QString userId;
    QString address;
    qint64 port = 0;
    QString network; // "tcp" or "xhttp"
    QString serverName;
    QString publicKey;
    QString shortId;
    QString fingerprint;
    QString spiderX;
    std::optional<QString> flow; // tcp only
    QString xhttpPath; // xhttp only
    QString xhttpMode; // xhttp only

    bool operator==(const CoreOutboundFields &other) const = default;

    // The request form: {"mode": "direct"} or {"mode": "proxy", ...every field}.
    nlohmann::ordered_json toJson() const;

    // Reads a request form strictly: a missing, extra or malformed member is
    // refused with CoreFieldError naming it. Host names, UUIDs, keys, ids,
    // paths and the fingerprint must have the forms the core accepts, so
    // nothing a caller sends can reach the document as anything but that value.
    static CoreOutboundFields fromJson(const nlohmann::ordered_json &json);
};

// A request whose fields cannot be used; the message names the field (English).
class CoreFieldError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
