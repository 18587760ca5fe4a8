#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// File work of the state file runs on worker threads, so that a slow or hung
// file system (a stalled network share, a FIFO in place of the file) stalls a
// worker, never the window, and time limits on the UI thread still fire. The
// work must only use what it captured by value.
namespace StorageWorker {

// The workers: a pool of their own that is never joined, so that a worker
// stuck in the file system can neither hold up nor hang the exit.
QThreadPool &pool();

namespace Detail {

template <typename Result>
struct Outcome
{
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> value;
    std::exception_ptr error;
};

// Plain functions build the work and the promise: GCC 12 destroys lambda
// temporaries of a coroutine's co_await expression twice, so no coroutine
// here ever holds one.
template <typename Work, typename Result = std::invoke_result_t<Work>>
QFuture<Outcome<Result>> dispatch(Work work)
{
    auto promise = std::make_shared<QPromise<Outcome<Result>>>();
    QFuture<Outcome<Result>> future = promise->future();
    promise->start();
    pool().start([promise, work = std::move(work)]() mutable {
        Outcome<Result> outcome;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome.value = true;
            } else {
                outcome.value = work();
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    return future;
}

template <typename Result>
QCoro::Task<Result> settle(QFuture<Outcome<Result>> future)
{
    Outcome<Result> outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome.value);
}

} // namespace Detail

// Runs `work` on a worker; the awaiting coroutine resumes on its own thread
// with the result, or with the exception the work threw.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> run(Work work)
{
    return Detail::settle<std::invoke_result_t<Work>>(Detail::dispatch(std::move(work)));
}

} // namespace StorageWorker
