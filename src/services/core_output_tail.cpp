#include "services/core_output_tail.h"

#include <algorithm>

void CoreOutputTail::Pending::take(QByteArrayView bytes)
{
    const qsizetype room = kMaxLineBytes - line.size();
    if (bytes.size() > room)
        cut = true;
    if (room > 0)
        line.append(bytes.first(std::min(room, bytes.size())));
}

void CoreOutputTail::append(Stream stream, const QByteArray &chunk)
{
    Pending &buffer = pending(stream);
    // Line breaks are single bytes that never occur inside a UTF-8 sequence,
    // so splitting the bytes first and decoding each line is safe.
    qsizetype start = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const char c = chunk.at(i);
        if (c == '\n' || c == '\r') {
            buffer.take(QByteArrayView(chunk).sliced(start, i - start));
            remember(stream, buffer);
            start = i + 1;
        }
    }
    buffer.take(QByteArrayView(chunk).sliced(start));
}

void CoreOutputTail::flush(Stream stream)
{
    Pending &buffer = pending(stream);
    if (!buffer.line.isEmpty())
        remember(stream, buffer);
    buffer = {};
}

void CoreOutputTail::clear()
{
    m_lines.clear();
    m_pendingOut = {};
    m_pendingErr = {};
}

QString CoreOutputTail::formatted() const
{
    if (m_lines.isEmpty())
        return {};
    return QLatin1Char('\n') + m_lines.sliced(std::max<qsizetype>(0, m_lines.size() - kDetailLines)).join(QLatin1Char('\n'));
}

void CoreOutputTail::remember(Stream stream, Pending &pending)
{
    QString text = QString::fromUtf8(pending.line).trimmed();
    // A cut may split a character; the decoder marks that with U+FFFD.
    if (pending.cut)
        text += QStringLiteral(" …");
    pending = {};
    if (text.isEmpty())
        return;
    m_lines << (stream == Stream::Stdout ? QStringLiteral("[stdout] ") : QStringLiteral("[stderr] ")) + text;
    if (m_lines.size() > kKeptLines)
        m_lines.remove(0, m_lines.size() - kKeptLines);
}
