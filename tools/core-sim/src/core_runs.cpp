/*
 * Carries out the two ways of running the core: testing a configuration and exiting, or staying up
 * as a service. Both load the file through the same helper and report the result as an exit code.
 * The service run goes through fixed stages: simulated early failures, banner, configuration, TUN
 * interface, outbounds, metrics endpoint, event loop. A failure at one stage returns before the
 * next begins, so the log shows how far the start came. The simulation mode decides where a run is
 * cut short and what the metrics endpoint answers.
 */
#include "core_runs.h"

#include "config_check.h"
#include "core_log.h"
#include "metrics_server.h"
#include "tun_device.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QTimer>

namespace coresim {
namespace {

const QString _info = QStringLiteral("Info");
const QString _warning = QStringLiteral("Warning");
const QString _error = QStringLiteral("Error");

void _printBanner()
{
    printOut(QStringLiteral("Orlivo-Core %1 (VeyraVPN stand-in core, no real tunnel) %2/%3")
                 .arg(QStringLiteral(CORE_SIM_VERSION), QSysInfo::kernelType(), QSysInfo::currentCpuArchitecture()));
    // Shows that the client passed the asset folder.
    const QString assets = qEnvironmentVariable("ORLIVOCORE_LOCATION_ASSET");
    logLine(_info, QStringLiteral("core"),
            QStringLiteral("asset location ORLIVOCORE_LOCATION_ASSET=%1").arg(assets.isEmpty() ? QStringLiteral("(not set)") : assets));
}

// Reads and checks the configuration; on rejection prints why on stderr.
bool _loadConfig(const QString &configPath, CheckedConfig *config)
{
    logLine(_info, QStringLiteral("core"), QStringLiteral("reading config: %1").arg(configPath));
    const ConfigCheck check = checkConfigFile(configPath);
    // The caller's config is written only after the check passes, so a rejected document leaves it
    // with its defaults.
    if (!check.ok()) {
        printErr(QStringLiteral("Failed to load config %1: %2").arg(configPath, check.error));
        return false;
    }
    *config = check.config;
    return true;
}

// Maps the run's mode to the kind of answer the endpoint gives. Modes that have nothing to do with
// metrics fall to the default; a run in ExitAfter mode, for instance, serves normal counters until
// its timer fires.
MetricsServer::Answer _metricsAnswer(SimMode::Kind kind)
{
    switch (kind) {
    case SimMode::Kind::MetricsGarbage:
        return MetricsServer::Answer::Garbage;
    case SimMode::Kind::Metrics500:
        return MetricsServer::Answer::ServerError;
    case SimMode::Kind::MetricsText:
        return MetricsServer::Answer::CountersAsText;
    case SimMode::Kind::MetricsHuge:
        return MetricsServer::Answer::Oversized;
    default:
        return MetricsServer::Answer::Counters;
    }
}

QString _hostAndPort(const QHostAddress &address, quint16 port)
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(address.toString())
                                                                             : address.toString();
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

} // namespace

int runConfigTest(const QString &configPath, const SimMode &mode)
{
    _printBanner();
    // Comes before the file is read, so in this mode even a missing or invalid configuration hangs
    // instead of returning ExitConfigRejected.
    if (mode.kind == SimMode::Kind::HangTest) {
        logLine(_warning, QStringLiteral("core-sim"), QStringLiteral("configuration test hangs (ORLIVO_CORE_SIM_MODE=hang-test)"));
        return QCoreApplication::exec(); // nothing ever quits it: only a kill ends the test run
    }
    CheckedConfig config;
    if (!_loadConfig(configPath, &config))
        return ExitConfigRejected;
    printOut(QStringLiteral("Configuration OK."));
    return ExitOk;
}

int runService(const QString &configPath, const SimMode &mode)
{
    if (mode.kind == SimMode::Kind::Exit1) {
        printErr(QStringLiteral("core-sim: simulated start failure, exiting with code 1 (ORLIVO_CORE_SIM_MODE=exit1)"));
        return ExitFailure;
    }
    if (mode.kind == SimMode::Kind::Spam) {
        // Nothing else is written, so the output is exactly these lines.
        for (int line = 1; line <= mode.lines; ++line)
            logLine(_info, QStringLiteral("core-sim"), QStringLiteral("output line %1/%2").arg(line).arg(mode.lines));
        return ExitFailure;
    }

    _printBanner();
    CheckedConfig config;
    if (!_loadConfig(configPath, &config))
        return ExitConfigRejected;

    // The simulated interface failures come after loading because their messages quote the
    // interface name from the configuration. An invalid file therefore still ends with
    // ExitConfigRejected in these modes.
    if (mode.kind == SimMode::Kind::AccessDenied) {
        logLine(_error, QStringLiteral("tun"), QStringLiteral("failed to create interface %1: Access is denied.").arg(config.tunName));
        printErr(QStringLiteral("Failed to start: tun: failed to create interface %1: Access is denied. (ORLIVO_CORE_SIM_MODE=access-denied)")
                     .arg(config.tunName));
        return ExitFailure;
    }
    if (mode.kind == SimMode::Kind::NoNetAdmin) {
        // What the kernel answers a process without CAP_NET_ADMIN asking for a TUN device.
        logLine(_error, QStringLiteral("tun"), QStringLiteral("failed to create interface %1: operation not permitted").arg(config.tunName));
        printErr(QStringLiteral("Failed to start: tun: failed to create interface %1: operation not permitted (ORLIVO_CORE_SIM_MODE=no-net-admin)")
                     .arg(config.tunName));
        return ExitFailure;
    }

    // A real device only when asked: it needs CAP_NET_ADMIN, and belongs in a
    // test's own network namespace.
    TunDevice tun;
    // Only the exact value "1" asks for a real device; unset or anything else takes the simulated
    // branch. The TunDevice object is a local of this function, so it stays alive until the event
    // loop below returns.
    if (qEnvironmentVariable("ORLIVO_CORE_SIM_TUN") == QLatin1String("1")) {
        // The device gets only the first gateway, and value(0) yields an empty string rather than
        // failing when the list is empty. An empty return text means success.
        const QString failure = tun.open(config.tunName, config.tunMtu, config.tunGateways.value(0), config.tunRoutes);
        if (!failure.isEmpty()) {
            logLine(_error, QStringLiteral("tun"), failure);
            printErr(QStringLiteral("Failed to start: tun: %1").arg(failure));
            return ExitFailure;
        }
        logLine(_info, QStringLiteral("tun"),
                QStringLiteral("interface %1 up (mtu %2, gateway %3, routes %4)")
                    .arg(config.tunName)
                    .arg(config.tunMtu)
                    .arg(config.tunGateways.value(0), config.tunRoutes.join(QStringLiteral(", "))));
    } else {
        logLine(_info, QStringLiteral("tun"),
                QStringLiteral("simulating interface %1 (mtu %2, gateway %3); no system interface is created")
                    .arg(config.tunName)
                    .arg(config.tunMtu)
                    .arg(config.tunGateways.join(QStringLiteral(", "))));
    }
    // as_const keeps the loop from detaching, and so copying, the shared list.
    for (const CheckedOutbound &outbound : std::as_const(config.outbounds))
        logLine(_info, QStringLiteral("outbound"),
                QStringLiteral("%1: %2").arg(outbound.tag.isEmpty() ? QStringLiteral("(untagged)") : outbound.tag, outbound.description));

    MetricsServer::Counting counting;
    // Untagged outbounds are passed on as empty strings; the metrics server skips them when it
    // builds its counters.
    for (const CheckedOutbound &outbound : std::as_const(config.outbounds))
        counting.outboundTags << outbound.tag;
    counting.uplink = config.statsOutboundUplink;
    counting.downlink = config.statsOutboundDownlink;

    // Construction starts the clock the counters are derived from, so they already grow before the
    // port is opened.
    MetricsServer metrics(counting, _metricsAnswer(mode.kind));
    const QString listenText = _hostAndPort(config.metricsAddress, config.metricsPort);
    QString listenError;
    // A port that cannot be opened ends the run here, before the "started" line, so that line
    // implies a listening endpoint.
    if (!metrics.listen(config.metricsAddress, config.metricsPort, &listenError)) {
        printErr(QStringLiteral("Failed to start: metrics: cannot listen on %1: %2").arg(listenText, listenError));
        return ExitFailure;
    }
    logLine(_info, QStringLiteral("metrics"), QStringLiteral("serving http://%1/debug/vars").arg(listenText));

    if (mode.kind == SimMode::Kind::ExitAfter) {
        // The delay is rounded to whole milliseconds, so 2.5 seconds becomes 2500. It counts from
        // this point, after the port is open, and can fire only once exec() below runs. The lambda
        // keeps its own copy of the seconds for the message.
        QTimer::singleShot(qRound(mode.seconds * 1000), [seconds = mode.seconds] {
            printErr(QStringLiteral("core-sim: simulated failure after %1 s, exiting with code 1 (ORLIVO_CORE_SIM_MODE=exit-after)")
                         .arg(seconds));
            QCoreApplication::exit(ExitFailure);
        });
    }

    logLine(_warning, QStringLiteral("core"), QStringLiteral("Orlivo-Core %1 started").arg(QStringLiteral(CORE_SIM_VERSION)));
    // Returns ExitFailure when the timer above fires; without that timer, nothing in this function
    // ends the loop.
    return QCoreApplication::exec();
}

} // namespace coresim
