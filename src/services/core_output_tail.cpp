#include "services/core_output_tail.h"

void CoreOutputTail::append(Stream stream, const QByteArray &chunk)
{
    QByteArray &buffer = pending(stream);
    buffer += chunk;
    // Line breaks are single bytes that never occur inside a UTF-8 sequence,
    // so splitting the bytes first and decoding each line is safe.
    qsizetype start = 0;
    for (qsizetype i = 0; i < buffer.size(); ++i) {
        const char c = buffer.at(i);
        if (c == '\n' || c == '\r') {
            remember(stream, buffer.mid(start, i - start));
            start = i + 1;
        }
    }
    buffer.remove(0, start);
}

void CoreOutputTail::flush(Stream stream)
{
    QByteArray &buffer = pending(stream);
    if (!buffer.isEmpty())
        remember(stream, buffer);
    buffer.clear();
}

void CoreOutputTail::clear()
{
    m_lines.clear();
    m_pendingOut.clear();
    m_pendingErr.clear();
}

QString CoreOutputTail::formatted() const
{
    if (m_lines.isEmpty())
        return {};
    return QLatin1Char('\n') + m_lines.join(QLatin1Char('\n'));
}

void CoreOutputTail::remember(Stream stream, const QByteArray &line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty())
        return;
    m_lines << (stream == Stream::Stdout ? QStringLiteral("[stdout] ") : QStringLiteral("[stderr] ")) + text;
    if (m_lines.size() > kMaxLines)
        m_lines.remove(0, m_lines.size() - kMaxLines);
}
