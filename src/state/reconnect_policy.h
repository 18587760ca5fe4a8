#pragma once

#include <QString>

#include <chrono>
#include <optional>

// When to try a lost connection again: after 1, 2, 4 … seconds, at most 60
// between tries, and no more than eight tries. Failures that another try
// cannot mend (a configuration the core refused at its test, a refused TUN
// permission) are never retried. Pure bookkeeping; the state runs the timer.
class ReconnectPolicy
{
public:
    static constexpr int kMaxAttempts = 8;
    static constexpr std::chrono::seconds kMaxDelay{60};

    // Whether a failure with this code (empty: a refusal before the core was
    // asked, such as an unreachable node) may be tried again.
    static bool isRetryable(const QString &code);
    // The wait before try `attempt` (1-based).
    static std::chrono::seconds delayBefore(int attempt);

    // Counts the next try and returns the wait before it; none when all tries are used.
    std::optional<std::chrono::seconds> next();
    // The try under way or waited for; 0 when none.
    int attempt() const { return m_attempt; }
    void reset() { m_attempt = 0; }

private:
    int m_attempt = 0;
};
