// Owns a proxy controller as the client does and runs the stand-in core
// through it, with the client's handling of termination signals; a test ends
// this process in various ways and watches the core.
//   core_owner <bundle folder> <work folder> <metrics address>
// Prints "core <pid>" once the core runs and, after a normal shutdown, "core
// ended" when the shutdown ended it.

#include "app/shutdown_requests.h"
#include "platform/core_process.h"
#include "proxy_test_support.h"
#include "services/windows_core_proxy_controller.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// Gone, or a zombie waiting to be reaped.
bool ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
    return state == 'Z' || state == 'X';
}

QCoro::Task<> startCore(WindowsCoreProxyController &controller, qint64 &pid)
{
    try {
        // Named, not temporaries of the awaiting expressions (GCC 12 destroys those twice).
        const ServerNode node = ProxyTest::vlessNode();
        QCoro::Task<ProxyStatus> starting = controller.start(node, QStringLiteral("全局代理"),
                                                             QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b"));
        co_await std::move(starting);
        QCoro::Task<QList<qint64>> finding = CoreProcess::findOwnedCoreProcesses(controller.configFilePath());
        const QList<qint64> cores = co_await std::move(finding);
        if (cores.size() != 1)
            throw std::runtime_error("expected one core");
        pid = cores.first();
        std::printf("core %lld\n", static_cast<long long>(pid));
        std::fflush(stdout);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "core_owner: start failed: %s\n", error.what());
        QCoreApplication::exit(3);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ShutdownRequests::install(app);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: core_owner <bundle folder> <work folder> <metrics address>\n");
        return 2;
    }

    CoreControllerSettings settings;
    settings.applicationDirectory = arguments.at(1);
    settings.workDirectory = arguments.at(2);
    settings.metricsListen = arguments.at(3);

    qint64 pid = 0;
    int code = 0;
    {
        WindowsCoreProxyController controller(settings);
        QCoro::Task<> starting = startCore(controller, pid);
        code = app.exec();
    } // As in the client: the controller goes after the event loop, taking the core along.
    if (code != 0 || pid == 0)
        return code != 0 ? code : 3;

    for (int waited = 0; waited < 5000 && !ended(pid); waited += 20)
        QThread::msleep(20);
    if (!ended(pid)) {
        std::printf("core still running\n");
        return 4;
    }
    std::printf("core ended\n");
    return 0;
}
