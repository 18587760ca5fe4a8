#pragma once

#include <QObject>
#include <QCoroTask>

#include <memory>

// Work that must not interleave (everything that changes the tunnel or the
// packet filter) takes a turn here: a turn starts when every earlier one has
// ended, in the order they were asked for, whatever their outcome.
class SerialQueue
{
public:
    class Done;

    // Held while the work runs; the next turn begins when it is dropped.
    class Turn
    {
    public:
        Turn() = default;
        explicit Turn(std::shared_ptr<Done> done) : m_done(std::move(done)) {}
        Turn(Turn &&) = default;
        Turn &operator=(Turn &&other) noexcept;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn();

    private:
        std::shared_ptr<Done> m_done;
    };

    QCoro::Task<Turn> next();

private:
    std::shared_ptr<Done> m_last;
};

class SerialQueue::Done : public QObject
{
    Q_OBJECT

public:
    void markDone();
    QCoro::Task<> wait();

Q_SIGNALS:
    void done();

private:
    bool m_done = false;
};
