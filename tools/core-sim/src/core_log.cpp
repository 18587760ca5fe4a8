/*
 * Encodes each line as UTF-8, appends a newline and hands it to C stdio in one write. Timestamped
 * lines are formatted first and then take the plain standard output path.
 */
#include "core_log.h"

#include <QDateTime>

#include <cstdio>

namespace coresim {
namespace {

void writeLine(std::FILE *stream, const QString &line)
{
    const QByteArray utf8 = line.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stream);
    // Stdout on a pipe is normally block-buffered, so without this flush a reader would see lines
    // late.
    std::fflush(stream);
}

} // namespace

void printOut(const QString &line)
{
    writeLine(stdout, line);
}

void printErr(const QString &line)
{
    writeLine(stderr, line);
}

void logLine(const QString &level, const QString &component, const QString &text)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss.zzz"));
    printOut(QStringLiteral("%1 [%2] %3: %4").arg(stamp, level, component, text));
}

} // namespace coresim
