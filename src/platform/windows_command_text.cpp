/*
 * Builds the command lines for the Windows system tools and reads their printed answers, without
 * starting anything itself. The path helpers locate a tool under the Windows folder, the argument
 * builders return lists ready for a process, and the parsers turn output text into process ids, a
 * hash or a yes or no. The functions depend only on their arguments, so they can be called in any
 * order.
 */
#include "platform/windows_command_text.h"

#include <QRegularExpression>

namespace WindowsCommandText {

QString windowsFolder(const QString &systemRoot)
{
    // A value of nothing but spaces counts as unset.
    return systemRoot.trimmed().isEmpty() ? QStringLiteral("C:\\Windows") : systemRoot;
}

QString systemExecutable(const QString &windowsFolder, const QString &name)
{
    return windowsFolder + QStringLiteral("\\System32\\") + name;
}

QString powerShellExecutable(const QString &windowsFolder)
{
    return windowsFolder + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
}

QString powerShellSingleQuoted(const QString &text)
{
    // PowerShell ends a single-quoted string at the typographic single quotes
    // too; a doubled one of any kind stands for itself.
    static const QString quotes = QStringLiteral("'\u2018\u2019\u201A\u201B");
    QString quoted;
    quoted.reserve(text.size() + 8);
    for (const QChar c : text) {
        // Every character is copied and a quote is copied twice: O'Neil becomes O''Neil.
        quoted += c;
        if (quotes.contains(c))
            quoted += c;
    }
    return quoted;
}

QString ownedCoreProcessScript(const QString &configPath, const QString &imageName)
{
    // The path goes into a variable as a literal, then is sought in each command line as plain
    // text, ignoring case. The test for an empty $config matters because IndexOf finds an empty
    // string at position 0, which would select every process of that name. CommandLine can be
    // null, and calling IndexOf on it would raise an error.
    return QStringLiteral("$config = '") + powerShellSingleQuoted(configPath) + QStringLiteral("'; ")
        + QStringLiteral("Get-CimInstance Win32_Process -Filter \"Name='") + powerShellSingleQuoted(imageName)
        + QStringLiteral("'\" | ")
        // Not -like: [WildcardPattern]::Escape leaves a backtick as it is in
        // Windows PowerShell 5.1, so a path holding one would never match.
        + QStringLiteral("Where-Object { $config -ne '' -and $null -ne $_.CommandLine -and "
                         "$_.CommandLine.IndexOf($config, [System.StringComparison]::OrdinalIgnoreCase) -ge 0 } | ")
        + QStringLiteral("ForEach-Object { $_.ProcessId }");
}

QStringList powerShellArguments(const QString &script)
{
    // -NoProfile keeps profile scripts from adding output of their own, and -NonInteractive makes
    // a prompt fail instead of waiting. -Command must come last, as PowerShell takes everything
    // after it as the command.
    return {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-ExecutionPolicy"),
            QStringLiteral("Bypass"), QStringLiteral("-Command"), script};
}

QList<qint64> parseProcessIds(const QString &output)
{
    QList<qint64> ids;
    // \r\n comes first in the pattern so that a Windows line end counts as one break, not two.
    const QStringList lines = output.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &line : lines) {
        bool ok = false;
        const qint64 id = line.trimmed().toLongLong(&ok, 10);
        // Blank lines, other text, zero and negative numbers are dropped: "812", "" and "abc" on
        // three lines give just 812.
        if (ok && id > 0)
            ids << id;
    }
    return ids;
}

QStringList taskKillArguments(qint64 pid)
{
    // /F ends the process without asking it to close, and /T includes the child processes it
    // started.
    return {QStringLiteral("/F"), QStringLiteral("/T"), QStringLiteral("/PID"), QString::number(pid)};
}

bool isTaskKillNoProcess(int exitCode, const QString &standardOutput, const QString &standardError)
{
    // 128: "the process was not found", whatever the language of its message.
    if (exitCode == 128)
        return true;
    // For other exit codes the English messages decide. The line break keeps the end of one output
    // and the start of the other from forming a phrase together.
    const QString text = (standardOutput + QLatin1Char('\n') + standardError).toLower();
    return text.contains(QLatin1String("not found")) || text.contains(QLatin1String("no running instance"))
        || text.contains(QLatin1String("no tasks are running"));
}

QStringList certutilHashArguments(const QString &filePath)
{
    return {QStringLiteral("-hashfile"), filePath, QStringLiteral("SHA256")};
}

std::optional<QString> parseCertutilSha256(const QString &standardOutput, const QString &standardError)
{
    // A SHA-256 hash is 32 bytes, hence 64 hex digits. The anchors demand that the line hold
    // nothing else, so a file path that contains such digits is not taken for the hash.
    static const QRegularExpression hash(QStringLiteral("^[a-fA-F0-9]{64}$"));
    const QString text = standardOutput + QLatin1Char('\n') + standardError;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // The first match wins, and standard output is searched before standard error. Lower case
        // gives callers one form to compare.
        if (hash.match(trimmed).hasMatch())
            return trimmed.toLower();
    }
    return std::nullopt;
}

} // namespace WindowsCommandText
