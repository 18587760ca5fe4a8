#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The last lines the core wrote, kept in memory only, for error details.
// Output arrives in arbitrary chunks; a line counts once its end is seen or
// the stream is flushed.
class CoreOutputTail
{
public:
    enum class Stream { Stdout, Stderr };

    static constexpr int kMaxLines = 24;

    void append(Stream stream, const QByteArray &chunk);
    // Takes a last line that has no line break (at the process's exit).
    void flush(Stream stream);
    void clear();

    const QStringList &lines() const { return m_lines; }
    // "" when empty, else a line break and the lines joined with line breaks.
    QString formatted() const;

private:
    void remember(Stream stream, const QByteArray &line);
    QByteArray &pending(Stream stream) { return stream == Stream::Stdout ? m_pendingOut : m_pendingErr; }

    QStringList m_lines;
    QByteArray m_pendingOut;
    QByteArray m_pendingErr;
};
