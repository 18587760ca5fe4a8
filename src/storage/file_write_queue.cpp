#include "storage/file_write_queue.h"

#include "util/next_emission.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace {

std::shared_ptr<FileWriteQueue::Lane> _laneFor(const QString &file)
{
    // One lane per file for the life of the process; there are only a few files.
    static std::map<QString, std::shared_ptr<FileWriteQueue::Lane>> lanes;
    const QString key = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    auto &lane = lanes[key];
    if (!lane)
        lane = std::make_shared<FileWriteQueue::Lane>();
    return lane;
}

} // namespace

QCoro::Task<FileWriteQueue::Turn> FileWriteQueue::enter(const QString &file)
{
    const std::shared_ptr<Lane> lane = _laneFor(file);
    // Wake-ups are queued, so every waiter looks again; the first one in wins.
    while (lane->busy) {
        ++lane->waiting;
        co_await nextEmission(lane.get(), &Lane::released);
        --lane->waiting;
    }
    lane->busy = true;
    co_return Turn(lane);
}

int FileWriteQueue::waiting(const QString &file)
{
    return _laneFor(file)->waiting;
}

FileWriteQueue::Turn &FileWriteQueue::Turn::operator=(Turn &&other) noexcept
{
    if (this != &other) {
        release();
        m_lane = std::move(other.m_lane);
    }
    return *this;
}

FileWriteQueue::Turn::~Turn()
{
    release();
}

void FileWriteQueue::Turn::release()
{
    if (!m_lane)
        return;
    m_lane->busy = false;
    Q_EMIT m_lane->released();
    m_lane.reset();
}
