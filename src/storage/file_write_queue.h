#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

// Lets one read-modify-write cycle on a file run at a time within the process,
// whichever store instance starts it: the unawaited base-URL save and the
// separate theme store must never lose each other's keys.
class FileWriteQueue
{
public:
    class Lane;

    // Holding a Turn is holding the file; dropping it lets the next one in.
    class Turn
    {
    public:
        Turn() = default;
        explicit Turn(std::shared_ptr<Lane> lane) : m_lane(std::move(lane)) {}
        Turn(Turn &&other) noexcept = default;
        Turn &operator=(Turn &&other) noexcept;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn();

    private:
        void release();
        std::shared_ptr<Lane> m_lane;
    };

    // Completes once every earlier turn on the same file has been dropped.
    static QCoro::Task<Turn> enter(const QString &file);
    // How many cycles wait for their turn on the file right now (for tests).
    static int waiting(const QString &file);
};

class FileWriteQueue::Lane : public QObject
{
    Q_OBJECT
public:
    bool busy = false;
    int waiting = 0;
Q_SIGNALS:
    void released();
};
