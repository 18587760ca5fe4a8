#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Command lines of the Windows system tools the core controller runs, and the
// reading of their output. Pure text, so it is checked on every platform.
namespace WindowsCommandText {

// The Windows folder: `systemRoot` (the "SystemRoot" variable), or
// "C:\Windows" when that is missing or blank.
QString windowsFolder(const QString &systemRoot);
// <Windows folder>\System32\<name>
QString systemExecutable(const QString &windowsFolder, const QString &name);
// <Windows folder>\System32\WindowsPowerShell\v1.0\powershell.exe
QString powerShellExecutable(const QString &windowsFolder);

// `text` as the inside of a single-quoted PowerShell string: every quote
// character PowerShell accepts as a single quote is doubled.
QString powerShellSingleQuoted(const QString &text);

// A PowerShell script printing, one per line, the ids of the processes named
// `imageName` whose command line contains `configPath` literally (any case,
// compared ordinally: no wildcard or escape character has a meaning in it).
QString ownedCoreProcessScript(const QString &configPath, const QString &imageName);
QStringList powerShellArguments(const QString &script);
// Process ids in the script's output; other lines are ignored.
QList<qint64> parseProcessIds(const QString &output);

// taskkill /F /T /PID <pid>: the process and its children, forcibly.
QStringList taskKillArguments(qint64 pid);
// taskkill's way of saying the process is already gone: its exit status 128,
// or its English text (other languages say it in their own words).
bool isTaskKillNoProcess(int exitCode, const QString &standardOutput, const QString &standardError);

QStringList certutilHashArguments(const QString &filePath);
// The first line that is exactly 64 hexadecimal digits, lower-cased.
std::optional<QString> parseCertutilSha256(const QString &standardOutput, const QString &standardError);

} // namespace WindowsCommandText
