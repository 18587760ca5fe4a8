// Renders one screen of the client to a PNG, offscreen:
//   veyra-screenshot --route /login --out login.png [--size 1280x800]
//                    [--theme orlivo|bright] [--dark] [--wait 1500]
//                    [--login email:password]
//                    [--set objectName.property=value ...]
//                    [--prop name=value ...] [--invoke objectName.method[=number] ...]
//                    [--later objectName.method[=number] ...]
// With VEYRA_API_BASE_URLS pointing at a panel simulator, screens show its data.
// --login signs in first and loads the profile, nodes and plans, as the shell would;
// --prop hands properties to the route's screen.
#include "api/auth_repository.h"
#include "app/application_root.h"
#include "app/error_reporting.h"
#include "app/fonts.h"
#include "components/shadow_image_provider.h"
#include "state/app_state.h"
#include "util/detached.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

// Refers to the QML module's plugin so that a static link keeps it; otherwise the linker may drop
// it and the module's types would not be registered.
Q_IMPORT_QML_PLUGIN(VeyraPlugin)

namespace {

// Objects declared in QML views hang off the item tree, not always off the window.
QObject *findNamed(QQuickItem *item, const QString &name)
{
    // Tries the item itself, then its QObject descendants, then each visual child in the same way.
    // The first match wins, so a name used twice gives whichever is reached first.
    if (item->objectName() == name)
        return item;
    if (QObject *child = item->findChild<QObject *>(name))
        return child;
    // findChild() follows QObject parents while childItems() follows visual parents, and the two
    // trees can differ, as with items created by a view.
    for (QQuickItem *childItem : item->childItems()) {
        if (QObject *found = findNamed(childItem, name))
            return found;
    }
    return nullptr;
}

QVariant parsedValue(const QString &value)
{
    // Only the exact lower-case words become booleans. Whole numbers become integers, so "42" is a
    // number, while "1.5" and "True" stay text.
    if (value == QLatin1String("true") || value == QLatin1String("false"))
        return value == QLatin1String("true");
    bool isNumber = false;
    const qlonglong number = value.toLongLong(&isNumber);
    return isNumber ? QVariant(number) : QVariant(value);
}

bool applySetting(QQuickWindow *window, const QString &assignment)
{
    const qsizetype equals = assignment.indexOf(u'=');
    const qsizetype dot = assignment.indexOf(u'.');
    // The first dot must come before the first "=". In "list.currentIndex=2" they are at 4 and 17,
    // which gives "list", "currentIndex" and "2". The value may hold more dots or "=" signs, but
    // "a=1.5" is refused, as its only dot is in the value.
    if (equals < 0 || dot < 0 || dot > equals)
        return false;
    const QString objectName = assignment.left(dot);
    const QString property = assignment.mid(dot + 1, equals - dot - 1);
    const QString value = assignment.mid(equals + 1);
    QObject *target = findNamed(window->contentItem(), objectName);
    if (!target) {
        qWarning().noquote() << "no object named" << objectName;
        return false;
    }
    // Returns false when the object declares no such property, which makes the caller print its
    // warning.
    return target->setProperty(property.toUtf8().constData(), parsedValue(value));
}

// Calls an invokable, with one number argument when "=number" follows.
bool invoke(QQuickWindow *window, const QString &call)
{
    const qsizetype dot = call.indexOf(u'.');
    const qsizetype equals = call.indexOf(u'=');
    if (dot < 0)
        return false;
    QObject *target = findNamed(window->contentItem(), call.left(dot));
    if (!target) {
        qWarning().noquote() << "no object named" << call.left(dot);
        return false;
    }
    // A length of -1 means the rest of the text: "menu.open" gives "open", and "list.scroll=3"
    // gives "scroll".
    const QByteArray method = call.mid(dot + 1, equals < 0 ? -1 : equals - dot - 1).toUtf8();
    if (equals < 0)
        return QMetaObject::invokeMethod(target, method.constData());
    // The argument is passed as a double, without parsedValue(); text that is not a number becomes
    // 0.
    return QMetaObject::invokeMethod(target, method.constData(), Q_ARG(double, call.mid(equals + 1).toDouble()));
}

bool isShellPage(const QString &route)
{
    // These three routes are shown on their own; any other route, even an unknown one, counts as a
    // page over the shell. "/main" has to be listed, or showAndGrab() would push it on top of
    // itself.
    return route != QLatin1String("/") && route != QLatin1String("/login") && route != QLatin1String("/main");
}

// Signs in, then starts the loads the desktop shell starts, then `then`.
QCoro::Task<> signIn(AppState &state, QString email, QString password, std::function<void()> then)
{
    // The strings are taken by value so that they live in the coroutine across each co_await; the
    // caller passes temporaries. The state is only a reference and must outlive the task.
    try {
        co_await state.services().authRepository->login(email, password, false);
        co_await state.loadProfile();
        co_await state.loadPlans();
        // Not awaited, so then() may run before the nodes have arrived; the --wait time has to
        // cover their loading.
        Detached::start(state.loadNodes());
    } catch (...) {
        qCritical().noquote() << "sign-in failed:" << Detached::describe(std::current_exception());
    }
    // Runs after a failed sign-in too. The timers that end the program are started from here, so
    // skipping it would leave the event loop running for good.
    then();
}

} // namespace

int main(int argc, char *argv[])
{
    // Must be set before QGuiApplication is constructed, which is when Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VEYRA_REDUCE_MOTION", "1");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a VeyraVPN screen to a PNG file."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("route"), QStringLiteral("Route to show."), QStringLiteral("route"), QStringLiteral("/")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Output PNG file."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size WxH."), QStringLiteral("size"), QStringLiteral("1280x800")});
    parser.addOption({QStringLiteral("theme"), QStringLiteral("orlivo or bright."), QStringLiteral("theme"), QStringLiteral("orlivo")});
    parser.addOption({QStringLiteral("dark"), QStringLiteral("Use the dark variant.")});
    parser.addOption({QStringLiteral("wait"), QStringLiteral("Milliseconds to wait before grabbing."), QStringLiteral("ms"), QStringLiteral("1500")});
    parser.addOption({QStringLiteral("set"), QStringLiteral("Set objectName.property=value after loading."), QStringLiteral("assignment")});
    parser.addOption({QStringLiteral("invoke"), QStringLiteral("Call objectName.method[=number] after the settings."), QStringLiteral("call")});
    parser.addOption({QStringLiteral("later"), QStringLiteral("Call objectName.method[=number] shortly before the grab (after what --invoke started)."), QStringLiteral("call")});
    parser.addOption({QStringLiteral("login"), QStringLiteral("Sign in first (development accounts only)."), QStringLiteral("email:password")});
    parser.addOption({QStringLiteral("prop"), QStringLiteral("Property name=value of the route's screen."), QStringLiteral("assignment")});
    // Ends the program by itself for --help and for unknown options.
    parser.process(app);
    if (!parser.isSet(QStringLiteral("out"))) {
        qCritical("--out is required");
        return 2;
    }
    // Both cases write the variable, so a value inherited from the caller's environment has no
    // say.
    if (parser.isSet(QStringLiteral("dark")))
        qputenv("VEYRA_COLOR_SCHEME", "dark");
    else
        qputenv("VEYRA_COLOR_SCHEME", "light");

    // The Controls style has to be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Fonts::install();
    // Declared before the engine and so destroyed after it: the QML objects go first, while the
    // state and router still exist.
    ApplicationRoot root;
    Detached::start(root.state().setThemeId(AppThemeIds::parse(parser.value(QStringLiteral("theme")))));

    QQmlApplicationEngine engine;
    ErrorReporting::watchEngine(engine);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of the provider. It is added before load() so that images
    // requested while Main.qml is being built can find it.
    engine.addImageProvider(ShadowImageProvider::kId, new ShadowImageProvider);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Veyra/app/Main.qml")));
    // The list is empty when Main.qml fails to load, and the cast gives null when its root is not
    // a window; both end with exit code 1.
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    const QStringList size = parser.value(QStringLiteral("size")).split(u'x');
    // "1280x800" splits into two parts. Text with any other number of parts leaves the window at
    // the size set in QML.
    if (size.size() == 2)
        window->resize(size[0].toInt(), size[1].toInt());
    QVariantMap properties;
    for (const QString &assignment : parser.values(QStringLiteral("prop"))) {
        const qsizetype equals = assignment.indexOf(u'=');
        // Entries without "=" or with an empty name are skipped without a warning. When a name is
        // repeated, the last value wins.
        if (equals > 0)
            properties.insert(assignment.left(equals), parsedValue(assignment.mid(equals + 1)));
    }

    int status = 0;
    const int wait = parser.value(QStringLiteral("wait")).toInt();
    // Captures by reference, which holds because main() keeps these variables alive until exec()
    // returns. The timer lambdas below must not use route: it is local to this lambda and gone by
    // the time they fire.
    const auto showAndGrab = [&] {
        // A page pushed in the client is pushed over the signed-in shell, and
        // drawn the way the running client shows it (beside the sidebar when wide).
        const QString route = parser.value(QStringLiteral("route"));
        if (isShellPage(route)) {
            root.router().pushAndClear(QStringLiteral("/main"));
            root.router().push(route, properties);
        } else {
            root.router().pushAndClear(route, properties);
        }
        // Settings come at half the wait, so the route has had time to load. With the default of
        // 1500 ms that is 750 ms, the later calls follow at 1275 ms and the picture at 1500 ms.
        // Settings are applied before the --invoke calls, which can thus rely on them.
        QTimer::singleShot(wait / 2, &app, [&] {
            for (const QString &assignment : parser.values(QStringLiteral("set"))) {
                if (!applySetting(window, assignment))
                    qWarning().noquote() << "cannot apply" << assignment;
            }
            for (const QString &call : parser.values(QStringLiteral("invoke"))) {
                if (!invoke(window, call))
                    qWarning().noquote() << "cannot invoke" << call;
            }
        });
        // Leaves the last 15 % of the wait, 225 ms by default, for the screen to react before the
        // grab.
        QTimer::singleShot(wait * 85 / 100, &app, [&] {
            for (const QString &call : parser.values(QStringLiteral("later"))) {
                if (!invoke(window, call))
                    qWarning().noquote() << "cannot invoke" << call;
            }
        });
        QTimer::singleShot(wait, &app, [&] {
            const QImage image = window->grabWindow();
            // The image format follows from the suffix of the output file name.
            if (image.isNull() || !image.save(parser.value(QStringLiteral("out")))) {
                qCritical("cannot write the screenshot");
                status = 1;
            }
            app.exit(status);
        });
    };
    if (parser.isSet(QStringLiteral("login"))) {
        const QString login = parser.value(QStringLiteral("login"));
        // Splits at the first colon, so the password may contain colons itself.
        const qsizetype colon = login.indexOf(u':');
        // The wait starts only once signIn() calls showAndGrab, so a slow sign-in does not use it
        // up.
        Detached::start(signIn(root.state(), login.left(colon), login.mid(colon + 1), showAndGrab));
    } else {
        showAndGrab();
    }
    // Returns the status given to app.exit(): 0 after a saved picture, 1 when grabbing or writing
    // failed. A failed sign-in or setting is only logged and does not change it.
    return app.exec();
}
