/*
 * Checks the text exchanged with Windows command-line tools and the hints added to core error
 * messages, without running any of those tools. One group of tests compares built paths, argument
 * lists and a PowerShell script with exact expected text. Another feeds sample tool output,
 * English and Chinese, to the parsers. For the script, a small reader undoes PowerShell's quoting,
 * so a path can be followed from input through the script and back. The last tests check which
 * error texts count as a refusal and that other texts stay unchanged.
 */
#include "platform/windows_command_text.h"
#include "platform/tun_privilege.h"
#include "services/core_diagnostics.h"

#include <QTest>

// Lets std::optional<QString> be a column type in certutilHash_data. The macro belongs at global
// scope, outside the namespace below.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The expected script after the path literal, compared character for character, so a change to the
// generated script needs the same change here. The test for '' matters because IndexOf finds an
// empty string at 0, which would select every orlivo-core.exe with a command line. IndexOf also
// takes the path literally, where -like would read [ ] * ? as wildcards.
const QString kScriptTail = QStringLiteral(
    "; Get-CimInstance Win32_Process -Filter \"Name='orlivo-core.exe'\" | "
    "Where-Object { $config -ne '' -and $null -ne $_.CommandLine -and "
    "$_.CommandLine.IndexOf($config, [System.StringComparison]::OrdinalIgnoreCase) -ge 0 } | "
    "ForEach-Object { $_.ProcessId }");

// PowerShell treats these four typographic quotes like the plain apostrophe, so any of them can
// close a single-quoted string.
bool isPowerShellSingleQuote(QChar c)
{
    return c == u'\'' || c == u'\u2018' || c == u'\u2019' || c == u'\u201A' || c == u'\u201B';
}

// Reads a single-quoted string the way PowerShell's tokenizer does, starting
// at the opening quote; returns the value and moves `position` past the
// closing quote.
QString readSingleQuoted(const QString &script, qsizetype &position)
{
    Q_ASSERT(isPowerShellSingleQuote(script.at(position)));
    QString value;
    for (++position; position < script.size(); ++position) {
        const QChar c = script.at(position);
        if (isPowerShellSingleQuote(c)) {
            // Two quotes in a row stand for one character of the value, and the second is the one
            // kept: O''Brien reads as O'Brien. A single quote ends the literal.
            if (position + 1 < script.size() && isPowerShellSingleQuote(script.at(position + 1))) {
                value += script.at(++position);
                continue;
            }
            ++position;
            return value;
        }
        value += c;
    }
    // No closing quote was found. The marker differs from every path in the tests, so the
    // comparison fails with a readable value.
    return QStringLiteral("<unterminated>");
}

} // namespace

// Qt Test runs a slot once per row of the table filled by the slot of the same name with _data
// added. A slot without such a partner runs once.
class TestCoreCommandText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void systemPaths_data()
    {
        QTest::addColumn<QString>("systemRoot");
        QTest::addColumn<QString>("certutil");
        QTest::addColumn<QString>("powerShell");
        QTest::newRow("SystemRoot set") << "D:\\WINNT" << "D:\\WINNT\\System32\\certutil.exe"
                                        << "D:\\WINNT\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
        QTest::newRow("SystemRoot missing") << "" << "C:\\Windows\\System32\\certutil.exe"
                                            << "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
        // Two spaces have to count as missing; used as they are, they would yield a path starting
        // with blanks instead of the C:\Windows default.
        QTest::newRow("SystemRoot blank") << "  " << "C:\\Windows\\System32\\certutil.exe"
                                          << "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
    }

    void systemPaths()
    {
        QFETCH(QString, systemRoot);
        QFETCH(QString, certutil);
        QFETCH(QString, powerShell);
        const QString folder = WindowsCommandText::windowsFolder(systemRoot);
        QCOMPARE(WindowsCommandText::systemExecutable(folder, QStringLiteral("certutil.exe")), certutil);
        QCOMPARE(WindowsCommandText::powerShellExecutable(folder), powerShell);
    }

    void toolArguments()
    {
        // /T ends the child processes as well, and /F ends them without asking them to close.
        QCOMPARE(WindowsCommandText::taskKillArguments(4242), (QStringList{"/F", "/T", "/PID", "4242"}));
        // The path with a space stays one list element without quotes of its own; quoting is left
        // to whatever starts the process.
        QCOMPARE(WindowsCommandText::certutilHashArguments(QStringLiteral("C:\\Program Files\\VeyraVPN\\orlivo-core.exe")),
                 (QStringList{"-hashfile", "C:\\Program Files\\VeyraVPN\\orlivo-core.exe", "SHA256"}));
        QCOMPARE(WindowsCommandText::powerShellArguments(QStringLiteral("X")),
                 (QStringList{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", "X"}));
    }

    void ownedProcessScriptText()
    {
        // Only the apostrophe may change, by being doubled. The brackets, * and ? have to pass
        // through as they are, since the script searches for the path literally.
        const QString path = QStringLiteral("C:\\Users\\O'Brien\\AppData\\Roaming\\Orlivo [1]*?\\core\\config.json");
        QCOMPARE(WindowsCommandText::ownedCoreProcessScript(path, QStringLiteral("orlivo-core.exe")),
                 QStringLiteral("$config = 'C:\\Users\\O''Brien\\AppData\\Roaming\\Orlivo [1]*?\\core\\config.json'") + kScriptTail);
    }

    // Whatever the path holds, PowerShell reads back exactly the path as
    // $config, and nothing of it leaks into the rest of the script.
    void ownedProcessScriptKeepsThePathInsideItsLiteral_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "C:\\Users\\ann\\AppData\\Roaming\\Orlivo\\core\\config.json";
        QTest::newRow("quote") << "C:\\Users\\O'Brien\\Orlivo\\core\\config.json";
        QTest::newRow("quote at the end") << "C:\\x'";
        QTest::newRow("wildcards") << "C:\\a[b]\\c*d?e\\config.json";
        QTest::newRow("typographic quotes") << QStringLiteral("C:\\\u2019; Remove-Item C:\\ -Recurse; \u2018\\config.json");
        QTest::newRow("low quotes") << QStringLiteral("C:\\\u201A\u201B\\config.json");
        // Inside single quotes PowerShell expands neither $env:TEMP nor the backtick sequence, so
        // both have to come back unchanged and unescaped.
        QTest::newRow("dollar and backtick") << "C:\\$env:TEMP`n\\config.json";
        QTest::newRow("double quotes") << "C:\\\"x\"\\config.json";
    }

    void ownedProcessScriptKeepsThePathInsideItsLiteral()
    {
        QFETCH(QString, path);
        const QString script = WindowsCommandText::ownedCoreProcessScript(path, QStringLiteral("orlivo-core.exe"));
        const QString head = QStringLiteral("$config = ");
        QVERIFY(script.startsWith(head));
        qsizetype position = head.size();
        // The reader leaves position just past the closing quote, so the next comparison covers
        // the whole remainder. Text that escaped the literal would show up there.
        QCOMPARE(readSingleQuoted(script, position), path);
        QCOMPARE(script.mid(position), kScriptTail);
    }

    void parseProcessIds_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("two, in output order") << "5120\r\n812\r\n" << QList<qint64>{5120, 812};
        QTest::newRow("nothing") << "" << QList<qint64>{};
        QTest::newRow("padding trimmed") << "  77  \n\n" << QList<qint64>{77};
        // A line counts only if all of it is a positive number: 12abc does not yield 12, and 9 is
        // the one id left.
        QTest::newRow("zero, negative and text ignored") << "0\n-4\nProcessId\n12abc\n9" << QList<qint64>{9};
        QTest::newRow("warnings around ids") << "WARNING: something\n31\nAt line:1 char:1\n" << QList<qint64>{31};
    }

    void parseProcessIds()
    {
        QFETCH(QString, output);
        QFETCH(QList<qint64>, ids);
        QCOMPARE(WindowsCommandText::parseProcessIds(output), ids);
    }

    void taskKillNoProcess_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("gone");
        QTest::newRow("not found") << 128 << "" << "ERROR: The process \"4242\" not found." << true;
        // Exit status 1 also accompanies refusals, so here the message has to decide.
        QTest::newRow("not found, exit status unknown") << 1 << "" << "ERROR: The process \"4242\" not found." << true;
        QTest::newRow("no running instance") << 1 << "" << "ERROR: No running instance of the task." << true;
        QTest::newRow("no tasks, upper case") << 1 << "INFO: NO TASKS ARE RUNNING which match the specified criteria." << "" << true;
        // The message holds none of the English phrases, so status 128 alone has to identify the
        // missing process.
        QTest::newRow("Chinese: not found, by exit status")
            << 128 << "" << QStringLiteral("错误: 没有找到进程 \"4242\"。") << true;
        // A refused kill means the process still exists, so it must not be reported as gone.
        QTest::newRow("Chinese: access denied")
            << 1 << "" << QStringLiteral("错误: 无法终止 PID 为 4242 的进程。\n原因: 拒绝访问。") << false;
        QTest::newRow("access denied") << 1 << ""
                                       << "ERROR: The process with PID 4242 could not be terminated.\nReason: Access is denied."
                                       << false;
        // Ending a process is a different outcome from finding none, so success gives false too.
        QTest::newRow("success text") << 0 << "SUCCESS: The process with PID 4242 has been terminated." << "" << false;
    }

    void taskKillNoProcess()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(bool, gone);
        QCOMPARE(WindowsCommandText::isTaskKillNoProcess(exitCode, out, err), gone);
    }

    void certutilHash_data()
    {
        const QString hash = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<std::optional<QString>>("parsed");
        QTest::newRow("usual output") << "SHA256 hash of C:\\app\\orlivo-core.exe:\r\n" + hash
                                             + "\r\nCertUtil: -hashfile command completed successfully.\r\n"
                                      << "" << std::optional<QString>(hash);
        // The parser has to trim the line and return lower case, whatever case the tool printed.
        QTest::newRow("upper case, padded") << "  " + hash.toUpper() + "  " << "" << std::optional<QString>(hash);
        QTest::newRow("only on stderr") << "" << hash << std::optional<QString>(hash);
        // These are the same 32 bytes as in the hash above, but split into pairs, and the parser
        // does not join them.
        QTest::newRow("spaced bytes are no hash") << "9f 86 d0 81 88 4c 7d 65 9a 2f ea a0 c5 5a d0 15 a3 bf 4f 1b 2b 0b 82 2c d1 5d 6c 15 b0 f0 0a 08"
                                                  << "" << std::optional<QString>();
        QTest::newRow("63 digits") << hash.left(63) << "" << std::optional<QString>();
        // The first 64 digits alone would pass as a hash, so the parser has to look at the length
        // of the whole run.
        QTest::newRow("65 digits") << hash + "0" << "" << std::optional<QString>();
        QTest::newRow("error text") << "" << "CertUtil: -hashfile command FAILED: 0x80070002 (WIN32: 2 ERROR_FILE_NOT_FOUND)"
                                    << std::optional<QString>();
    }

    void certutilHash()
    {
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(std::optional<QString>, parsed);
        QCOMPARE(WindowsCommandText::parseCertutilSha256(out, err), parsed);
    }

    void accessDenied_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("denied");
        QTest::newRow("any case") << "Failed to start: Access Is Denied." << true;
        QTest::newRow("win32 code") << "error 0x00000005" << true;
        QTest::newRow("chinese") << "创建接口失败：拒绝访问。" << true;
        QTest::newRow("other failure") << "Core exited with code 1\n[stderr] bind: address already in use" << false;
        // The recognised English phrase is "access is denied"; without the "is" the text does not
        // count.
        QTest::newRow("near miss") << "access denied" << false;
    }

    void accessDenied()
    {
        QFETCH(QString, text);
        QFETCH(bool, denied);
        QCOMPARE(CoreDiagnostics::isAccessDeniedError(text), denied);
        const QString tunHint =
            QStringLiteral("\nWindows TUN requires Administrator privileges. Restart VeyraVPN Client as administrator.");
        const QString cleanupHint = QStringLiteral(
            "\nWindows may require Administrator privileges to close an elevated Orlivo-Core process. Restart VeyraVPN Client as administrator.");
        // Text that is no refusal comes back unchanged, so a caller can pass any error through
        // these functions.
        QCOMPARE(CoreDiagnostics::withWindowsTunHint(text), denied ? text + tunHint : text);
        QCOMPARE(CoreDiagnostics::withWindowsCleanupHint(text), denied ? text + cleanupHint : text);
    }

#ifndef Q_OS_WIN
    // A Linux core refused its TUN device says so the kernel's way; the hint
    // names the command that grants the capability, with the path quoted.
    void linuxTunRefusal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("denied");
        QTest::newRow("kernel refusal") << "[stderr] failed to create interface orlivo0: Operation not permitted" << true;
        QTest::newRow("tun device unreadable") << "open /dev/net/tun: permission denied" << true;
        QTest::newRow("windows text too") << "Access is denied." << true;
        // The same "permission denied" as in the row for /dev/net/tun, but about a data file. The
        // wording alone is not enough; the TUN device has to be involved.
        QTest::newRow("other permission failure") << "open /etc/orlivo/geoip.dat: permission denied" << false;
        QTest::newRow("other failure") << "listen tcp 127.0.0.1:10085: bind: address already in use" << false;
    }

    void linuxTunRefusal()
    {
        QFETCH(QString, text);
        QFETCH(bool, denied);
        const QString core = QStringLiteral("/opt/veyra vpn/it's/orlivo-core");
        QCOMPARE(TunPrivilege::isDenied(text), denied);
        // The hint points at the helper and its group, never at the core file.
        const QString hinted = TunPrivilege::withHint(text, core);
        QCOMPARE(hinted.startsWith(text), true);
        // The hint is appended, so the result is longer than the text exactly when the text counts
        // as a refusal.
        QCOMPARE(hinted.size() > text.size(), denied);
        if (denied) {
            QVERIFY(hinted.contains(QLatin1String("systemctl status veyravpn-helper.socket")));
            QVERIFY(hinted.contains(QLatin1String("usermod -aG veyravpn")));
            QVERIFY(!hinted.contains(QLatin1String("setcap")));
        }
    }
#endif
};

QTEST_GUILESS_MAIN(TestCoreCommandText)
#include "tst_core_command_text.moc"
