#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

namespace RunSyncDetail {

template <typename T>
struct Outcome
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
};

// A plain function, not a capturing lambda: a coroutine's frame keeps its
// parameters, while a lambda's captures die with the lambda object.
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, Outcome<T> *outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->result = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

} // namespace RunSyncDetail

// Runs a task to completion in a local event loop and returns its result or
// rethrows its failure. (QCoro::waitFor never returns when the task throws.)
template <typename T>
T runSync(QCoro::Task<T> task)
{
    RunSyncDetail::Outcome<T> outcome;
    RunSyncDetail::drive(std::move(task), &outcome);
    if (!outcome.done)
        outcome.loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.result);
}
