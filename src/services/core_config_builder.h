#pragma once

#include "services/core_outbound_fields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class ServerNode;

// A node for which no core configuration can be built. The message is
// English technical text; the proxy controller reports it as CORE_CONFIG_INVALID.
class CoreConfigException : public std::exception
{
public:
    explicit CoreConfigException(QString message);

    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Turns a node, the proxy mode and the user's UUID into the JSON document the
// proxy core reads: a TUN inbound that captures all traffic, one VLESS/REALITY
// outbound (or a direct one) and the local metrics endpoint. Pure: it reads
// only its arguments and its metrics address.
class CoreConfigBuilder
{
public:
    static inline const QString kDefaultMetricsListen = QStringLiteral("127.0.0.1:10085");
    // The TUN device every document names; its presence means a tunnel is up.
    static inline const QString kTunnelDevice = QStringLiteral("orlivo0");
    // The DNS servers the tunnel answers lookups with.
    static inline const QStringList kTunnelDnsServers = {QStringLiteral("1.1.1.1"), QStringLiteral("8.8.8.8")};

    explicit CoreConfigBuilder(QString metricsListen = kDefaultMetricsListen);

    // True for a mode label containing "直连" or, in any letter case, "direct".
    static bool isDirectMode(const QString &mode);

    // The document as two-space indented JSON with non-ASCII text written as
    // it is. Throws CoreConfigException when the node cannot be used (never in
    // direct mode, which ignores the node and the user).
    QString build(const ServerNode &node, const QString &mode, const std::optional<QString> &userUuid) const;

    // The two halves of build(): the fields a document takes from the node,
    // the mode and the user (with the same failures), and the document made
    // from those fields alone.
    static CoreOutboundFields resolve(const ServerNode &node, const QString &mode, const std::optional<QString> &userUuid);
    QString render(const CoreOutboundFields &fields) const;

    QString metricsListen() const { return m_metricsListen; }

private:
    QString m_metricsListen;
};
