/*
 * Starts the simulator: loads the state, seeds the demo account, opens the node listeners and then
 * the panel server, and runs the event loop. Each step uses results of earlier ones, since the
 * server needs the store, the catalogue and the endpoints. The exit code is 2 when the state
 * cannot be loaded or saved and 1 when a listener or the server cannot open.
 */
#include "account_store.h"
#include "catalogue.h"
#include "node_listeners.h"
#include "panel_server.h"
#include "parent_watch.h"
#include "sim_options.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("panel-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PANEL_SIM_VERSION));
    qSetMessagePattern(QStringLiteral("panel-sim: %{message}"));

    SimOptions options = SimOptions::fromCommandLine(app);
    if (options.exitWhenStdinCloses && !quitWhenStdinCloses(app))
        qWarning("--exit-when-stdin-closes is not supported on this system; ignored");

    QString error;
    AccountStore store(options.stateFile);
    if (!store.load(&error)) {
        qCritical("cannot use the state file: %s", qPrintable(error));
        return 2;
    }
    // Must follow load, so that a demo account from the state file is found and not created again.
    ensureDemoAccount(store, options.demo);
    if (!store.commit())
        return 2;

    const Catalogue catalogue;
    NodeListeners nodes;
    if (!nodes.open(catalogue.nodes(), &error)) {
        qCritical("cannot open the node listeners: %s", qPrintable(error));
        return 1;
    }
    if (nodes.sharedAddress())
        qWarning("127.0.0.x is not usable here; all nodes listen on 127.0.0.1");

    PanelServer server(store, catalogue, nodes.endpoints(), std::move(options.faults),
                       {options.delayMs, options.supportReplyMs, !options.quiet, options.style});
    const quint16 port = server.listen(options.port, &error);
    if (port == 0) {
        qCritical("%s", qPrintable(error));
        return 1;
    }

    // Callers read the port from the first line of standard output.
    std::printf("%u\n", unsigned(port));
    // Output to a pipe is buffered, so without the flush a caller waiting for the port could hang.
    std::fflush(stdout);
    qInfo("listening on %s (demo account %s)", qPrintable(server.baseUrl()),
          qPrintable(options.demo.email));
    return app.exec();
}
