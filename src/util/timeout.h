/*
 * Races a coroutine task against a single-shot timer. An inner coroutine awaits the task, records
 * its value or exception in a shared Race and emits settled; the timer fires the same signal, so
 * whichever comes first wakes withTimeout, which then tells a result from a timeout by the
 * finished flag alone.
 */
#pragma once

#include "util/next_emission.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Thrown by withTimeout when the limit passes first.
class TimeoutError : public std::runtime_error
{
public:
    TimeoutError() : std::runtime_error("operation timed out") {}
};

namespace TimeoutDetail {

class Settled : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

template <typename T>
struct Race
{
    Settled notifier;
    bool finished = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
};

} // namespace TimeoutDetail

// Waits for `task` at most `limit`. The task itself cannot be cancelled: past
// the limit it keeps running and its result is dropped.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    auto race = std::make_shared<TimeoutDetail::Race<T>>();
    // The state is a parameter, not a capture: the closure dies with this statement, while the
    // coroutine frame keeps its own copies of the arguments.
    [](QCoro::Task<T> inner, std::shared_ptr<TimeoutDetail::Race<T>> state) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(inner);
            else
                state->value = co_await std::move(inner);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->finished = true;
        Q_EMIT state->notifier.settled();
    }(std::move(task), race);

    // A task that ended without suspending has already emitted settled, so waiting now would last
    // until the timer fires.
    if (!race->finished) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &race->notifier, &TimeoutDetail::Settled::settled);
        timer.start(limit);
        co_await nextEmission(&race->notifier, &TimeoutDetail::Settled::settled);
    }
    if (!race->finished)
        throw TimeoutError();
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*race->value);
}
