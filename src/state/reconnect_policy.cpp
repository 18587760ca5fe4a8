#include "state/reconnect_policy.h"

#include <algorithm>

bool ReconnectPolicy::isRetryable(const QString &code)
{
    // The TUN right refused to the core, or (Linux) the system helper refusing this user.
    return code != QLatin1String("CORE_CONFIG_INVALID") && code != QLatin1String("CORE_TUN_PERMISSION_DENIED")
        && code != QLatin1String("HELPER_ACCESS_DENIED");
}

std::chrono::seconds ReconnectPolicy::delayBefore(int attempt)
{
    // 2^(attempt-1), capped before the shift could overflow.
    const int exponent = std::clamp(attempt - 1, 0, 6);
    return std::min(std::chrono::seconds(1 << exponent), kMaxDelay);
}

std::optional<std::chrono::seconds> ReconnectPolicy::next()
{
    if (m_attempt >= kMaxAttempts)
        return std::nullopt;
    ++m_attempt;
    return delayBefore(m_attempt);
}
