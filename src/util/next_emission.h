#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <utility>

// `co_await nextEmission(object, &Class::signal)` resumes the coroutine from
// the event loop after the next emission of the signal (never inside the
// emitter). The coroutine never resumes if the object goes away first, and at
// once if it is already gone.
//
// Unlike awaiting qCoro(object, &signal), an emission that comes before the
// first one has been delivered is dropped: Qt still delivers queued calls
// posted before a disconnect, and QCoro's own awaiter would then resume a
// coroutine that has long moved on (or ended) a second time.
template <typename Object, typename Signal>
class NextEmission
{
public:
    NextEmission(Object *object, Signal signal) : m_object(object), m_signal(signal) {}

    bool await_ready() const noexcept { return m_object.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        // Shared with the connection's slot, which may be called again after
        // this awaiter is gone.
        auto wait = std::make_shared<Wait>();
        wait->coroutine = waiting;
        wait->connection = QObject::connect(
            m_object.data(), m_signal, m_object.data(),
            [wait](auto &&...) {
                if (!wait->coroutine)
                    return;
                QObject::disconnect(wait->connection);
                std::exchange(wait->coroutine, {}).resume();
            },
            Qt::QueuedConnection);
    }

    void await_resume() const noexcept {}

private:
    struct Wait
    {
        std::coroutine_handle<> coroutine;
        QMetaObject::Connection connection;
    };

    QPointer<Object> m_object;
    Signal m_signal;
};

template <typename Object, typename Signal>
NextEmission<Object, Signal> nextEmission(Object *object, Signal signal)
{
    return NextEmission<Object, Signal>(object, signal);
}
