#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The last lines the core wrote, kept in memory only: the last 24 for error
// details, the last 40 for the diagnostics report. Output arrives in arbitrary
// chunks; a line counts once its end is seen or the stream is flushed.
class CoreOutputTail
{
public:
    enum class Stream { Stdout, Stderr };

    static constexpr int kKeptLines = 40;
    static constexpr int kDetailLines = 24;
    // Longer lines are cut here: a core writing without line breaks must not
    // grow the client's memory.
    static constexpr qsizetype kMaxLineBytes = 4096;

    void append(Stream stream, const QByteArray &chunk);
    // Takes a last line that has no line break (at the process's exit).
    void flush(Stream stream);
    void clear();

    // The last 40 lines, oldest first.
    const QStringList &lines() const { return m_lines; }
    // "" when empty, else a line break and the last 24 lines joined with line breaks.
    QString formatted() const;

private:
    // The unfinished last line of one stream; each byte is looked at once.
    struct Pending
    {
        QByteArray line;
        bool cut = false;
        void take(QByteArrayView bytes);
    };

    void remember(Stream stream, Pending &pending);
    Pending &pending(Stream stream) { return stream == Stream::Stdout ? m_pendingOut : m_pendingErr; }

    QStringList m_lines;
    Pending m_pendingOut;
    Pending m_pendingErr;
};
