/*
 * Turns the command line into a SimOptions value or ends the process with a message.
 * fromCommandLine() declares the options, lets QCommandLineParser read them, and then checks and
 * converts each value. The helpers fail() and number() do not return on bad input, so code after
 * them can rely on a valid value.
 */
#include "sim_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Prints the reason to standard error and exits with status 1. Being marked noreturn, it needs no
// return after it in number() or in the checks below.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "panel-sim: %s\nTry 'panel-sim --help'.\n", qPrintable(message));
    std::exit(1);
}

// Reads an option as an integer within min and max, both included. Text such as "12x" and an empty
// value fail the conversion and are refused like a number out of range.
int number(const QCommandLineParser &parser, const QString &name, int min, int max)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < min || value > max)
        fail(QStringLiteral("--%1 must be a whole number from %2 to %3").arg(name).arg(min).arg(max));
    return value;
}

} // namespace

SimOptions SimOptions::fromCommandLine(const QCoreApplication &app)
{
    QCommandLineParser parser;
    // The fault kinds and styles are described by hand in this text, so a change to either has to
    // be repeated here.
    parser.setApplicationDescription(QStringLiteral(
        "A local stand-in for the VeyraVPN subscription panel, for demos and integration tests.\n"
        "Listens on 127.0.0.1 only. With --port 0 (the default) it picks a free port.\n"
        "The first line on standard output is always the port number alone.\n"
        "\n"
        "Demo account (a development-only fixture, never use it for anything real):\n"
        "  demo@veyra.example / veyra-demo-2026, unless --demo-account says otherwise.\n"
        "\n"
        "Fault kinds for --fault PATH=KIND[:ARG] (PATH is a panel path such as\n"
        "/api/v1/user/info, or * for every panel path):\n"
        "  delay:MS       answer normally after MS milliseconds\n"
        "  http500        HTTP 500 with an HTML error page\n"
        "  envelope[:N]   HTTP 200 with {\"code\": N, \"message\": ...} (N defaults to 1001)\n"
        "  not-json       HTTP 200 with an HTML page\n"
        "  empty          HTTP 200 with an empty body\n"
        "  drop           close the connection without answering\n"
        "Faults can also be set while running: POST /__admin/faults (see README.md).\n"
        "\n"
        "Styles for --style:\n"
        "  realistic      as V2Board-style PHP panels answer (the default): \"/\" escaped,\n"
        "                 non-ASCII as \\uXXXX, ids, prices, traffic and timestamps as text,\n"
        "                 extra envelope members, refusals as HTTP 500 {\"message\"},\n"
        "                 validation failures as 422 {\"message\", \"errors\"}\n"
        "  clean          raw UTF-8, numbers as numbers, refusals as their own 4xx\n"
        "                 status with {\"code\", \"message\"}"));
    parser.addHelpOption();
    parser.addVersionOption();

    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port on 127.0.0.1 (0 = pick a free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption state(QStringLiteral("state"),
                                   QStringLiteral("Keep accounts, orders and tickets in this JSON "
                                                  "file across runs (written atomically)."),
                                   QStringLiteral("file"));
    // There is no default value here: without the option, isSet() is false below and the values
    // DemoAccount starts with stay in force.
    const QCommandLineOption demo(QStringLiteral("demo-account"),
                                  QStringLiteral("E-mail and password of the ready demo account "
                                                 "(development fixture)."),
                                  QStringLiteral("email:password"));
    const QCommandLineOption pendingOrder(QStringLiteral("demo-pending-order"),
                                          QStringLiteral("Give the demo account an order waiting for "
                                                         "payment (unless it has one)."));
    const QCommandLineOption delay(QStringLiteral("delay-ms"),
                                   QStringLiteral("Delay every panel answer by this many milliseconds."),
                                   QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Inject a fault on a path; repeatable (kinds above)."),
                                   QStringLiteral("path=kind[:arg]"));
    const QCommandLineOption supportReply(QStringLiteral("support-reply-ms"),
                                          QStringLiteral("Pause before support answers a ticket."),
                                          QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption style(QStringLiteral("style"),
                                   QStringLiteral("How answers are worded: realistic (default) or clean."),
                                   QStringLiteral("style"), QStringLiteral("realistic"));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("Do not log requests to standard error."));
    const QCommandLineOption stdinWatch(QStringLiteral("exit-when-stdin-closes"),
                                        QStringLiteral("Quit when standard input reaches its end "
                                                       "(used by test harnesses; POSIX only)."));
    parser.addOptions({port, state, demo, pendingOrder, delay, fault, supportReply, style, quiet, stdinWatch});
    // Answers --help and --version itself and exits, and also exits with an error on unknown
    // options or a missing value. The lines below therefore run only for a command line that
    // parsed.
    parser.process(app);

    if (!parser.positionalArguments().isEmpty())
        fail(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    // Port, delays and style are always assigned from the parser, so the default texts given to
    // the options above win over the initial values in the struct. Changing a default means
    // changing both.
    SimOptions options;
    // The upper limit of 65535 is the largest value a quint16 holds, so the cast loses nothing.
    options.port = quint16(number(parser, port.names().first(), 0, 65535));
    options.stateFile = parser.value(state);
    // isSet() separates an option left out, which means no state file, from one given with a blank
    // name, which is refused.
    if (parser.isSet(state) && options.stateFile.trimmed().isEmpty())
        fail(QStringLiteral("--state needs a file name"));
    if (parser.isSet(demo)) {
        const QString value = parser.value(demo);
        // Splits at the first colon, so the password may contain more of them: in MAIL:ab:cdefgh
        // it is ab:cdefgh, 9 characters long.
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        options.demo.email = value.left(colon).trimmed();
        // Without a colon the index is -1 and mid(0) would return the whole text as the password.
        // The explicit empty string makes the length check below refuse it.
        options.demo.password = colon < 0 ? QString() : value.mid(colon + 1);
        if (!options.demo.email.contains(QLatin1Char('@')) || options.demo.password.size() < 8)
            fail(QStringLiteral("--demo-account needs EMAIL:PASSWORD with a password of at least 8 characters"));
    }
    options.demo.pendingOrder = parser.isSet(pendingOrder);
    options.delayMs = number(parser, delay.names().first(), 0, 600000);
    options.supportReplyMs = number(parser, supportReply.names().first(), 0, 600000);
    // The option may be repeated, and the flags are added in the order given. The first one that
    // cannot be read ends the program with its own reason.
    for (const QString &flag : parser.values(fault)) {
        QString error;
        if (!options.faults.addFromFlag(flag, &error))
            fail(error);
    }
    // Surrounding blanks are ignored, but the name is case-sensitive: "Clean" is refused.
    const QString styleName = parser.value(style).trimmed();
    if (styleName == QLatin1String("realistic"))
        options.style = PanelStyle::realistic;
    else if (styleName == QLatin1String("clean"))
        options.style = PanelStyle::clean;
    else
        fail(QStringLiteral("--style must be realistic or clean"));
    options.quiet = parser.isSet(quiet);
    options.exitWhenStdinCloses = parser.isSet(stdinWatch);
    return options;
}
