// Checks the Debian package scripts/package builds, installed into a scratch
// root with dpkg -x: the layout, the desktop entry, the AppStream data, the
// icons, the core against its manifest, the capability the package gives the
// core, `veyravpn --version`, and that the release client ignores the
// development override of the panel hosts. Skipped when no package was built.
#include "api/api_config.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QString kAppId = QStringLiteral("com.orlivo.VeyraVPN");

// VEYRA_PACKAGE_FILE, else the package scripts/package leaves in build-package/.
QString findPackage()
{
    const QString given = qEnvironmentVariable("VEYRA_PACKAGE_FILE");
    if (!given.isEmpty())
        return given;
    const QDir dir(QStringLiteral(VEYRA_SOURCE_DIR "/build-package"));
    const QStringList found = dir.entryList({QStringLiteral("veyravpn_*.deb")}, QDir::Files, QDir::Time);
    return found.isEmpty() ? QString() : dir.filePath(found.first());
}

struct Run
{
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("timed out")};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
}

QString sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// Whether the client at `executable`, started with the panel hosts overridden
// to a local listener, asks that listener for anything within a few seconds.
bool clientUsesOverriddenPanel(const QString &executable)
{
    QTcpServer panel;
    if (!panel.listen(QHostAddress::LocalHost, 0))
        return false;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "LOCALAPPDATA", "APPDATA"})
        environment.insert(QString::fromLatin1(name), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VEYRA_API_BASE_URLS"), QStringLiteral("http://127.0.0.1:%1").arg(panel.serverPort()));
    QProcess client;
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(executable, {});
    // The client asks the panel for its app config as soon as it starts.
    const bool asked = panel.waitForNewConnection(8000);
    client.kill();
    client.waitForFinished();
    return asked;
}

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

private:
    QString m_package;
    QTemporaryDir m_root;

    QString at(const QString &path) const { return m_root.filePath(path.mid(1)); }

private Q_SLOTS:
    void initTestCase()
    {
        m_package = findPackage();
        if (m_package.isEmpty() || !QFileInfo::exists(m_package))
            QSKIP("No package: run scripts/package first.");
        QVERIFY(m_root.isValid());
        const Run extract = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, m_root.path()});
        QVERIFY2(extract.exitCode == 0, qPrintable(extract.output));
    }

    void layout_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        QTest::newRow("client") << "/opt/veyravpn/veyravpn" << true;
        QTest::newRow("core") << "/opt/veyravpn/orlivo-core/orlivo-core" << true;
        QTest::newRow("core assets") << "/opt/veyravpn/orlivo-core/assets" << true;
        QTest::newRow("manifest") << "/opt/veyravpn/release-manifest.json" << false;
        QTest::newRow("desktop entry") << "/usr/share/applications/com.orlivo.VeyraVPN.desktop" << false;
        QTest::newRow("metainfo") << "/usr/share/metainfo/com.orlivo.VeyraVPN.metainfo.xml" << false;
    }

    void layout()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo info(at(path));
        QVERIFY2(info.exists(), qPrintable(path));
        QCOMPARE(info.isExecutable(), executable);
    }

    void launcherOnThePathIsTheClient()
    {
        const QFileInfo launcher(at(QStringLiteral("/usr/bin/veyravpn")));
        QVERIFY(launcher.isSymLink());
        // Absolute, so that it names the installed client wherever the root is.
        QCOMPARE(launcher.symLinkTarget(), QStringLiteral("/opt/veyravpn/veyravpn"));
    }

    void versionIsPrinted()
    {
        // Answered without a display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const Run version = run(at(QStringLiteral("/opt/veyravpn/veyravpn")), {QStringLiteral("--version")}, environment);
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.output, QStringLiteral("VeyraVPN " VEYRA_CLIENT_VERSION "\n"));
    }

    void desktopEntryAndMetadataAreValid()
    {
        const Run entry = run(QStringLiteral("desktop-file-validate"), {at(QStringLiteral("/usr/share/applications/com.orlivo.VeyraVPN.desktop"))});
        QVERIFY2(entry.exitCode == 0 && entry.output.trimmed().isEmpty(), qPrintable(entry.output));
        const Run metainfo = run(QStringLiteral("appstreamcli"),
                                 {QStringLiteral("validate"), QStringLiteral("--no-net"), at(QStringLiteral("/usr/share/metainfo/com.orlivo.VeyraVPN.metainfo.xml"))});
        QVERIFY2(metainfo.exitCode == 0, qPrintable(metainfo.output));
    }

    void iconsInEveryHicolorSize()
    {
        for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
            const QString path = at(QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId));
            const QImage icon(path);
            QVERIFY2(!icon.isNull(), qPrintable(path));
            QCOMPARE(icon.size(), QSize(size, size));
        }
    }

    void coreMatchesItsManifest()
    {
        QFile manifestFile(at(QStringLiteral("/opt/veyravpn/release-manifest.json")));
        QVERIFY(manifestFile.open(QIODevice::ReadOnly));
        const QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll()).object();
        const QString expected = manifest.value(QStringLiteral("core")).toObject().value(QStringLiteral("sha256")).toString();
        QCOMPARE(sha256(at(QStringLiteral("/opt/veyravpn/orlivo-core/orlivo-core"))), expected.toLower());
    }

    // The package gives the core, and only the core, CAP_NET_ADMIN, without
    // changing a byte the manifest hashes.
    void installGivesTheCoreItsCapability()
    {
        QTemporaryDir control;
        QVERIFY(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), m_package, control.path()}).exitCode == 0);
        const QString postinst = control.filePath(QStringLiteral("postinst"));
        QVERIFY(QFileInfo(postinst).isExecutable());
        if (::geteuid() != 0)
            QSKIP("Setting a file capability needs root.");
        const QString core = at(QStringLiteral("/opt/veyravpn/orlivo-core/orlivo-core"));
        const QString before = sha256(core);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DPKG_ROOT"), m_root.path());
        const Run configure = run(postinst, {QStringLiteral("configure")}, environment);
        QVERIFY2(configure.exitCode == 0 && configure.output.isEmpty(), qPrintable(configure.output));
        const Run caps = run(QStringLiteral("getcap"), {core});
        QVERIFY2(caps.output.contains(QLatin1String("cap_net_admin=ep")), qPrintable(caps.output));
        QCOMPARE(sha256(core), before);
        // Nothing else carries a capability: the client runs with the user's rights.
        const Run client = run(QStringLiteral("getcap"), {at(QStringLiteral("/opt/veyravpn/veyravpn"))});
        QVERIFY2(client.output.trimmed().isEmpty(), qPrintable(client.output));
    }

    // A release build takes its panel hosts from the build only; the
    // development client of this build (the control) follows the variable.
    void releaseClientIgnoresTheDevelopmentOverride()
    {
        QVERIFY(!clientUsesOverriddenPanel(at(QStringLiteral("/opt/veyravpn/veyravpn"))));
        if (devOverridesEnabled())
            QVERIFY(clientUsesOverriddenPanel(QStringLiteral(VEYRA_CLIENT_EXECUTABLE)));
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
