#pragma once

#include <QString>

// Output of the core: free-form UTF-8 lines, flushed at once because the
// client reads them through pipes while the core runs.
namespace coresim {

// A plain line on standard output.
void printOut(const QString &line);
// A plain line on standard error.
void printErr(const QString &line);
// A timestamped log line on standard output, e.g.
// "2024/05/01 10:00:00.123 [Info] metrics: serving ...".
void logLine(const QString &level, const QString &component, const QString &text);

} // namespace coresim
