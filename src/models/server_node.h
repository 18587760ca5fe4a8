#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// One server node as the panel reports it, with country and region inferred
// from its name. A plain value created once per fetch; only latencyMs changes
// afterwards, in place, by the owner of the node list.
class ServerNode
{
public:
    int id = 0;
    QString name;
    QString host;
    int port = 0;
    QString type;
    QString region;
    QString iso;
    // A copy of the panel record; the core configuration reads protocol settings from it.
    nlohmann::ordered_json raw = nlohmann::ordered_json::object();
    std::optional<double> loadScore;
    std::optional<qint64> loadPercent;
    std::optional<QString> health;
    std::optional<qint64> metricsUpdatedAt;
    std::optional<qint64> activeUsers;
    std::optional<qint64> activeConnections;
    std::optional<bool> coreAlive;
    // Set by latency probing; a negative value means unreachable.
    std::optional<int> latencyMs;

    static inline const QString kUnnamed = QStringLiteral("未命名节点");

    static inline const QString kBadgeNotReported = QStringLiteral("未上报");
    static inline const QString kBadgeHigh = QStringLiteral("高负载");
    static inline const QString kBadgeMedium = QStringLiteral("中负载");
    static inline const QString kBadgeLow = QStringLiteral("低负载");
    static inline const QString kBadgeNotMeasured = QStringLiteral("未测速");

    // Never fails: missing or malformed members become 0, "" or none. A value
    // that is not an object reads as an empty record.
    static ServerNode fromJson(const nlohmann::ordered_json &json);

    // The panel's node list (the unwrapped "data" of the nodes request), in
    // the panel's order. Elements that are not objects are skipped; a value
    // that is not a list gives no nodes.
    static std::vector<std::shared_ptr<ServerNode>> listFromData(const nlohmann::ordered_json &data);

    // The id in decimal; selections and map keys compare nodes by it.
    QString idStr() const;

    // The reported load in percent, 0 to 100, or none when nothing was reported.
    std::optional<int> effectiveLoadPercent() const;
    // One of "未上报", "高负载", "中负载", "低负载", "未测速".
    QString loadBadgeLabel() const;
    // The label, followed by " N%" when a percentage is known and the metrics are not stale.
    QString loadBadgeText() const;

    // Changes whenever a displayed property changes (id, iso, name, latency and
    // every load metric), so views can skip repainting unchanged nodes.
    std::size_t renderSignature() const;

    // Lookups in `raw`, trying the keys in order. A text counts when it is
    // non-empty after trimming (and is returned trimmed); an integer counts
    // when it is a number (truncated) or a text holding a decimal integer;
    // a map counts when it is a JSON object.
    std::optional<QString> stringValue(std::initializer_list<std::string_view> keys) const;
    std::optional<qint64> intValue(std::initializer_list<std::string_view> keys) const;
    std::optional<nlohmann::ordered_json> mapValue(std::initializer_list<std::string_view> keys) const;

    // stringValue over any JSON object.
    static std::optional<QString> stringFromMap(const nlohmann::ordered_json &map,
                                                std::initializer_list<std::string_view> keys);
};
