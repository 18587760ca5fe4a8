#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// The account's subscription and usage, built from the panel's subscription
// answer and (optionally) its account answer; values of the subscription win.
struct UserProfile
{
    QString email;
    QString uuid; // the proxy credential; may be empty
    std::optional<qint64> planId;
    std::optional<QString> planName;
    qint64 usedBytes = 0;
    qint64 totalBytes = 0; // 0: unlimited
    std::optional<qint64> expiredAt; // Unix seconds; none or 0: no expiry

    static UserProfile fromSubscribeAndInfo(const nlohmann::ordered_json &subscribe,
                                            const nlohmann::ordered_json &info = nlohmann::ordered_json::object());

    // Used over total, clamped to 0…1; 0 when the traffic is unlimited.
    double usedFraction() const;
    // The fraction in percent with one decimal and "%", e.g. "37.5%".
    QString usedPercent() const;
    // The traffic allowance, or "无限" when it is unlimited.
    QString totalDisplay() const;
    QString usedDisplay() const;
    // The e-mail's local part, the e-mail, or "用户".
    QString displayName() const;
    // The expiry date, or "长期有效".
    QString expireDisplay() const;

    // None for absent or null; integers as they are, other numbers truncated,
    // integer texts parsed; anything else none.
    static std::optional<qint64> _asIntOrNull(const nlohmann::ordered_json &value);
};
