#include "storage/storage_worker.h"

namespace StorageWorker {

QThreadPool &pool()
{
    // Deliberately never destroyed: QThreadPool's destructor waits for its
    // threads, and a thread stuck in the file system would keep the process
    // from ending. The process ends its threads when it exits.
    static QThreadPool *const workers = [] {
        auto *threads = new QThreadPool;
        // Fixed, so that reads and writes overlap even on a single core.
        threads->setMaxThreadCount(4);
        return threads;
    }();
    return *workers;
}

} // namespace StorageWorker
