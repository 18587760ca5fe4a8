#include "app/application_root.h"
#include "app/command_line.h"
#include "app/desktop_session.h"
#include "app/engine_setup.h"
#include "app/error_reporting.h"
#include "app/fonts.h"
#include "app/heap_release.h"
#include "app/memory_tuning.h"
#include "app/renderer_choice.h"
#include "app/shutdown_requests.h"
#include "app/single_instance.h"

#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VeyraPlugin)

namespace {

int run(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    // A logout's SIGTERM, Ctrl+C or the end of the Windows session quit the
    // event loop, so the root below is destroyed and ends the core.
    ShutdownRequests::install(app);
    QGuiApplication::setApplicationName(QStringLiteral("VeyraVPN"));
    QGuiApplication::setOrganizationName(QStringLiteral("Orlivo"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VEYRA_CLIENT_VERSION));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/qt/qml/Veyra/assets/brand/veyravpn-logo.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.orlivo.VeyraVPN"));
    // One client per user: a later launch shows the running one's window and leaves.
    SingleInstance instance;
    // A copy the session starts (hidden) while one runs raises nothing.
    if (!instance.claim())
        return CommandLine::startsHidden(argc, argv) || instance.activateRunning() ? 0 : 1;
    RendererChoice::apply();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Fonts::install();

    ApplicationRoot root;
    QQmlApplicationEngine engine;
    ErrorReporting::watchEngine(engine);
    EngineSetup::prepare(engine);
    // Shown by the desktop session once it has its remembered place.
    engine.setInitialProperties({{QStringLiteral("visible"), false}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Veyra/app/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        // The main view failed to build: show the fixed start-up error instead.
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Veyra/app/StartupErrorWindow.qml")));
        if (engine.rootObjects().isEmpty())
            return 1;
    }
    DesktopSession::Options options = DesktopSession::defaultOptions();
    options.startHidden = CommandLine::startsHidden(argc, argv);
    DesktopSession desktop(root.state(), instance, std::move(options));
    auto *window = qobject_cast<QWindow *>(engine.rootObjects().constFirst());
    if (window)
        desktop.attach(window);
    HeapRelease heapRelease(engine);
    heapRelease.watch(&root.router(), window);
    heapRelease.schedule();
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    MemoryTuning::apply();
    if (const auto answered = CommandLine::answerInformational(argc, argv))
        return *answered;
    try {
        return run(argc, argv);
    } catch (...) {
        ErrorReporting::reportUnhandled(std::current_exception());
        return 1;
    }
}
