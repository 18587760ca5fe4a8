#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO in place of a file: opening it for reading hangs until a writer
// comes, as on a stalled file system. A test lets every stuck reader go before
// it ends (the destructor does too), so no worker thread stays blocked.
class HungFile
{
public:
    explicit HungFile(QString path)
        : m_path(std::move(path))
    {
        QDir().mkpath(QFileInfo(m_path).path());
        m_valid = ::mkfifo(native().constData(), 0600) == 0;
    }
    ~HungFile() { releaseAll(); }
    HungFile(const HungFile &) = delete;
    HungFile &operator=(const HungFile &) = delete;

    bool isValid() const { return m_valid; }

    // Whether a reader has the FIFO open right now. Keeps a writer end open
    // from then on, so that reader waits for feed().
    bool hasReader()
    {
        if (m_writer < 0)
            m_writer = ::open(native().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return m_writer >= 0;
    }

    // Hands `content` to the reader that holds the FIFO and ends its read.
    void feed(const QByteArray &content)
    {
        if (m_writer < 0)
            return;
        [[maybe_unused]] const ssize_t written = ::write(m_writer, content.constData(), size_t(content.size()));
        ::close(m_writer);
        m_writer = -1;
    }

    // Lets every reader go, stuck or still to come: the FIFO leaves the path
    // (unless something else replaced it there) and its readers see its end.
    void releaseAll()
    {
        if (!m_valid)
            return;
        m_valid = false;
        struct stat info {};
        const bool stillThere = ::lstat(native().constData(), &info) == 0 && S_ISFIFO(info.st_mode);
        // Read-write opens of a FIFO never block on Linux; it counts as a writer.
        const int any = stillThere ? ::open(native().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
        if (stillThere)
            ::unlink(native().constData());
        if (m_writer >= 0)
            ::close(m_writer);
        m_writer = -1;
        if (any >= 0)
            ::close(any);
    }

private:
    QByteArray native() const { return QFile::encodeName(m_path); }

    QString m_path;
    bool m_valid = false;
    int m_writer = -1;
};
