#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace Detached {

// Where failures of started-but-not-awaited work end up by default: the
// application's unhandled-error report on the debug console.
void reportUnhandled(std::exception_ptr error);
// A one-line description of a failure for the debug console.
QString describe(std::exception_ptr error);

// Starts `task` without waiting for it; a failure goes to `onError` instead of
// being lost with the coroutine frame.
template <typename T>
void start(QCoro::Task<T> &&task, std::function<void(std::exception_ptr)> onError = &reportUnhandled)
{
    [](QCoro::Task<T> inner, std::function<void(std::exception_ptr)> handler) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            if (handler)
                handler(std::current_exception());
        }
    }(std::move(task), std::move(onError));
}

// The same, for work whose failure is deliberately ignored.
template <typename T>
void startIgnoringErrors(QCoro::Task<T> &&task)
{
    start(std::move(task), [](std::exception_ptr) {});
}

} // namespace Detached
