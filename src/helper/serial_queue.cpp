/*
 * Links turns into a chain of Done objects: next() puts a new one at the tail and awaits the one
 * before it, and dropping a Turn marks its own as done, which wakes the successor.
 */
#include "helper/serial_queue.h"

#include "util/next_emission.h"

SerialQueue::Turn &SerialQueue::Turn::operator=(Turn &&other) noexcept
{
    if (this != &other) {
        if (m_done)
            m_done->markDone();
        m_done = std::move(other.m_done);
    }
    return *this;
}

SerialQueue::Turn::~Turn()
{
    if (m_done)
        m_done->markDone();
}

QCoro::Task<SerialQueue::Turn> SerialQueue::next()
{
    // The tail is swapped before any wait, so the order of calls fixes the order of turns.
    const std::shared_ptr<Done> predecessor = std::exchange(m_last, std::make_shared<Done>());
    Turn turn(m_last);
    if (predecessor)
        co_await predecessor->wait();
    co_return turn;
}

void SerialQueue::Done::markDone()
{
    if (m_done)
        return;
    m_done = true;
    Q_EMIT done();
}

QCoro::Task<> SerialQueue::Done::wait()
{
    if (!m_done)
        co_await nextEmission(this, &Done::done);
}
