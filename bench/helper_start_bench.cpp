// Start-to-connected time of the proxy core: launched directly by the client
// (development builds) against asked of the system helper (the package), with
// the stand-in core creating a real TUN device. Run as root; it re-executes
// itself inside a new network namespace so the device never touches the
// machine's network.
//
//   bench_helper_start [rounds, default 20]
//
// Prints median, p95 and maximum per path, in milliseconds, from start()
// until it returns a running status (which includes the 650 ms start watch).

#include "models/server_node.h"
#include "platform/posix/helper_proxy_controller.h"
#include "services/windows_core_proxy_controller.h"

#include "run_sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kRecord =
    R"({"type":"vless","host":"198.18.0.2","server_port":443,"network":"raw",
        "tlsSettings":{"publicKey":"0YuRiu3kOvLt73Fg57_cE-Ze5mWHe1l2iHtEZbIXGko","shortId":"ab"}})";
const QString kUser = QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b");

// Takes a copy because it sorts. It needs at least one sample, which the minimum of one round in
// main ensures.
void report(const char *name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // Picks an existing sample without interpolating: the index is q times the count, cut to a
    // whole number and capped at the last. With 20 samples the median is index 10 and p95 is index
    // 19, the same as the maximum.
    const auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))]; };
    std::printf("%-8s rounds %zu  median %7.1f ms  p95 %7.1f ms  max %7.1f ms\n", name, samples.size(), at(0.5), at(0.95),
                samples.back());
}

// Works through the common controller interface, so both paths run the identical loop. Only the
// start is timed; the stop is waited for outside the clock, so that each round begins after the
// previous stop has returned.
std::vector<double> measure(ProxyController &controller, int rounds)
{
    const ServerNode node = ServerNode::fromJson(nlohmann::ordered_json::parse(kRecord));
    std::vector<double> samples;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const ProxyStatus status = runSync(controller.start(node, QStringLiteral("全局代理"), kUser));
        samples.push_back(double(clock.nsecsElapsed()) / 1e6);
        // Ends the whole program, so a failed start never slips into the figures.
        if (!status.running)
            qFatal("the core did not start");
        runSync(controller.stop());
    }
    return samples;
}

} // namespace

int main(int argc, char **argv)
{
    if (::geteuid() != 0) {
        std::fprintf(stderr, "run as root: the stand-in creates a TUN device in a private network namespace\n");
        return 2;
    }
    // The variable marks the second pass. The first pass sets it and replaces itself with unshare;
    // without the mark the program would start itself again without end.
    if (qEnvironmentVariable("VEYRA_BENCH_IN_NETNS") != QLatin1String("1")) {
        ::setenv("VEYRA_BENCH_IN_NETNS", "1", 1);
        // Builds the new command line, own name and arguments included: "bench_helper_start 5"
        // becomes "unshare -n bench_helper_start 5".
        std::vector<char *> arguments = {const_cast<char *>("unshare"), const_cast<char *>("-n")};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        // execvp finds the end of the list by this null pointer.
        arguments.push_back(nullptr);
        ::execvp("unshare", arguments.data());
        // Reached only when execvp failed, because on success it does not return.
        std::perror("unshare");
        return 2;
    }
    ::setenv("ORLIVO_CORE_SIM_TUN", "1", 1);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 20;
    // The loopback device of a new network namespace starts down, so it is brought up before
    // anything is measured.
    QProcess::execute(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});

    const QString bundle = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    QTemporaryDir work;
    CoreControllerSettings settings = CoreControllerSettings::defaults();
    settings.applicationDirectory = bundle;
    settings.workDirectory = work.filePath(QStringLiteral("direct"));
    {
        // The scope destroys this controller before the helper is launched, so the two paths do
        // not overlap.
        WindowsCoreProxyController direct(settings);
        report("direct", measure(direct, rounds));
    }

    // A socket in the temporary directory cannot collide with that of an installed helper.
    const QString socket = work.filePath(QStringLiteral("helper.sock"));
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(bundle + QStringLiteral("/veyravpn-helper"),
                 {QStringLiteral("--socket"), socket, QStringLiteral("--app-dir"), bundle, QStringLiteral("--work-dir"),
                  work.filePath(QStringLiteral("helper")), QStringLiteral("--group-only")});
    QElapsedTimer wait;
    wait.start();
    // The appearance of the socket file is taken as the sign that the helper listens. The wait
    // ends after ten seconds in either case.
    while (!QFileInfo::exists(socket) && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    {
        HelperProxyController viaHelper(socket);
        report("helper", measure(viaHelper, rounds));
    }
    // Asks the helper to end only after its client object is gone, then waits before the temporary
    // directory is removed.
    helper.terminate();
    helper.waitForFinished();
    return 0;
}
