#include "app/application_root.h"
#include "app/error_reporting.h"
#include "app/fonts.h"
#include "app/shutdown_requests.h"
#include "components/shadow_image_provider.h"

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
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Fonts::install();

    ApplicationRoot root;
    QQmlApplicationEngine engine;
    ErrorReporting::watchEngine(engine);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml")); // not a default import path before Qt 6.5
    engine.addImageProvider(ShadowImageProvider::kId, new ShadowImageProvider);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Veyra/app/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        // The main view failed to build: show the fixed start-up error instead.
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Veyra/app/StartupErrorWindow.qml")));
        if (engine.rootObjects().isEmpty())
            return 1;
    }
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    try {
        return run(argc, argv);
    } catch (...) {
        ErrorReporting::reportUnhandled(std::current_exception());
        return 1;
    }
}
