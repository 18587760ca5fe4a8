// veyravpn-helper: the system service that runs the proxy core with the
// right to create its TUN device, for the clients allowed to ask.
#include "helper/tunnel_service.h"
#include "services/helper_protocol.h"
#include "util/detached.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Descriptors 0 to 2 are the standard streams; systemd's socket activation protocol numbers the
// passed ones from 3.
constexpr int kSystemdFirstDescriptor = 3;

// The listening socket systemd passed (socket activation), if any.
std::optional<int> _systemdSocket()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("LISTEN_FDS", &ok);
    // LISTEN_PID must name this process, or the variables were inherited from a parent and
    // descriptor 3 may be something else. With LISTEN_FDS at 2 or more, only the first socket is
    // used.
    if (!ok || count < 1 || qEnvironmentVariableIntValue("LISTEN_PID") != ::getpid())
        return std::nullopt;
    return kSystemdFirstDescriptor;
}

// SIGTERM and SIGINT arrive as readable events, so the tunnel is ended from
// the event loop and not from a signal handler.
int _blockStopSignals()
{
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGTERM);
    sigaddset(&stopSet, SIGINT);
    // Without the block, the signals' default action would end the process before the signalfd
    // could deliver them.
    sigprocmask(SIG_BLOCK, &stopSet, nullptr);
    return ::signalfd(-1, &stopSet, SFD_CLOEXEC | SFD_NONBLOCK);
}

} // namespace

// Settings come from the command line first, then either the leftovers are cleared and the program
// ends, or the service is set up, starts to listen and runs in the event loop until a stop signal
// has been handled.
int main(int argc, char *argv[])
{
    // Done before the application object exists, because threads inherit the signal mask of the
    // thread that creates them: one started earlier could still take SIGTERM with its default
    // action.
    const int stopSignals = _blockStopSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veyravpn-helper"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("VeyraVPN system helper: runs the proxy core for allowed local users."));
    parser.addHelpOption();
    const QCommandLineOption socketOption(QStringLiteral("socket"), QStringLiteral("Listen on this socket path (default: the socket systemd passes, else %1).")
                                                                         .arg(QLatin1String(HelperProtocol::kDefaultSocketPath)),
                                          QStringLiteral("path"));
    const QCommandLineOption appDirOption(QStringLiteral("app-dir"), QStringLiteral("The installed bundle: core, assets, release-manifest.json."),
                                          QStringLiteral("dir"), QStringLiteral("/opt/veyravpn"));
    const QCommandLineOption workDirOption(QStringLiteral("work-dir"), QStringLiteral("Private folder for the core's configuration (default: $RUNTIME_DIRECTORY/core)."),
                                           QStringLiteral("dir"));
    const QCommandLineOption groupOption(QStringLiteral("group"), QStringLiteral("Group whose members may connect where polkit does not decide."),
                                         QStringLiteral("name"), QStringLiteral("veyravpn"));
    const QCommandLineOption groupOnlyOption(QStringLiteral("group-only"), QStringLiteral("Decide by the group alone, never asking polkit."));
    const QCommandLineOption nftOption(QStringLiteral("nft"), QStringLiteral("The nft program that sets up the packet filter."), QStringLiteral("path"),
                                       QStringLiteral("/usr/sbin/nft"));
    const QCommandLineOption idleOption(QStringLiteral("idle-limit"), QStringLiteral("Close a connection that holds no tunnel after this many idle milliseconds."),
                                        QStringLiteral("ms"), QStringLiteral("30000"));
    const QCommandLineOption leftoversOption(QStringLiteral("clear-leftovers"),
                                             QStringLiteral("Remove a packet filter left behind (not the kill switch's block) and exit."));
    parser.addOptions({socketOption, appDirOption, workDirOption, groupOption, groupOnlyOption, nftOption, idleOption, leftoversOption});
    // Ends the program itself for --help or an unknown option, so the code below sees only options
    // that parsed.
    parser.process(app);

    TunnelServiceSettings settings;
    settings.core = CoreControllerSettings::defaults();
    settings.core.applicationDirectory = parser.value(appDirOption);
    QString workDirectory = parser.value(workDirOption);
    if (workDirectory.isEmpty()) {
        const QString runtime = qEnvironmentVariable("RUNTIME_DIRECTORY", QStringLiteral("/run/veyravpn"));
        // RUNTIME_DIRECTORY may list several folders separated by colons; the first is taken, so
        // "/run/a:/run/b" gives "/run/a/core".
        workDirectory = QDir(runtime.section(QLatin1Char(':'), 0, 0)).filePath(QStringLiteral("core"));
    }
    settings.core.workDirectory = workDirectory;
    settings.group = parser.value(groupOption);
    settings.nft = parser.value(nftOption);
    // toInt() gives 0 for text that is no number, so "abc", "0" and "-5" all become 100 ms, while
    // "30000" stays as it is.
    settings.idleLimit = std::chrono::milliseconds(std::max(100, parser.value(idleOption).toInt()));
    // Handled before the service exists, so this mode opens no socket and needs no event loop. The
    // exit code is 0 whatever clearLeftoverNow() reports.
    if (parser.isSet(leftoversOption)) {
        // After the helper ended, however it ended (ExecStopPost).
        PacketFilter(settings.nft).clearLeftoverNow();
        return 0;
    }
    settings.authority = parser.isSet(groupOnlyOption) ? PeerAccess::Authority::GroupOnly : PeerAccess::Authority::Automatic;

    TunnelService service(settings);
    // Runs before the service listens, so no connection has been accepted yet when the old state
    // is dealt with.
    service.clearLeftovers();
    QString error;
    // An explicit --socket wins over a socket from systemd; with neither, the default path is
    // used.
    const std::optional<int> passed = parser.isSet(socketOption) ? std::nullopt : _systemdSocket();
    const bool listening = passed ? service.adopt(*passed, &error)
                                  : service.listen(parser.value(socketOption).isEmpty() ? QString::fromLatin1(HelperProtocol::kDefaultSocketPath)
                                                                                         : parser.value(socketOption),
                                                   &error);
    if (!listening) {
        qCritical().noquote() << "VeyraVPN helper: cannot listen:" << error;
        return 1;
    }

    bool stopping = false;
    QSocketNotifier stopNotifier(stopSignals, QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [&] {
        signalfd_siginfo info {};
        // Reads until the non-blocking descriptor is empty: the notifier fires for as long as
        // anything is left unread.
        while (::read(stopSignals, &info, sizeof info) == sizeof info) {
        }
        // Further stop signals during the shutdown are consumed above and otherwise ignored, so
        // shutdown() is started once.
        if (stopping)
            return;
        stopping = true;
        qInfo().noquote() << "VeyraVPN helper: stopping; ending the tunnel";
        // The service is passed as a parameter and not captured: parameters are copied into the
        // coroutine's frame, while captures live in the lambda object, which is gone once this
        // statement ends and the coroutine may still be waiting.
        Detached::start(
            [](TunnelService *service) -> QCoro::Task<> {
                co_await service->shutdown();
                // Quitting only after shutdown() has finished keeps the event loop running for the
                // work it awaits. This way exec() returns 0; an exception makes it return 1.
                QCoreApplication::quit();
            }(&service),
            [](std::exception_ptr) { QCoreApplication::exit(1); });
    });
    qInfo().noquote() << "VeyraVPN helper: ready; core work folder" << workDirectory;
    return app.exec();
}
