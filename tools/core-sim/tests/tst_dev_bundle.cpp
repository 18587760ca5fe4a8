// The development bundle: the core where the client looks for it, its asset
// folder, and a release manifest holding the hash of exactly this build.
#include "core_sim_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace coresimtest;

// Checks the built bundle on disk without starting the core. The folder layout and the manifest
// are both located from the executable's path, so the tests follow the build wherever it is
// placed.
class TestDevBundle : public QObject
{
    Q_OBJECT

private slots:
    void coreSitsInTheBundleFolder();
    void manifestHoldsTheCoreHash();
};

void TestDevBundle::coreSitsInTheBundleFolder()
{
    const QFileInfo core(coreExecutable());
    QCOMPARE(core.fileName(), QStringLiteral("orlivo-core"));
    QCOMPARE(core.dir().dirName(), QStringLiteral("orlivo-core"));
    QVERIFY(core.isExecutable());
    QVERIFY(QFileInfo(core.dir().filePath("assets")).isDir());
    QVERIFY(QFileInfo::exists(core.dir().filePath("assets/README.txt")));
}

void TestDevBundle::manifestHoldsTheCoreHash()
{
    // Goes up two levels: from "X/orlivo-core/orlivo-core" path() gives "X/orlivo-core", and dir()
    // of that gives "X", where the manifest lies.
    const QDir appDir = QFileInfo(QFileInfo(coreExecutable()).path()).dir();
    QFile manifestFile(appDir.filePath("release-manifest.json"));
    QVERIFY(manifestFile.open(QIODevice::ReadOnly));
    const QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll()).object();

    QFile coreFile(coreExecutable());
    QVERIFY(coreFile.open(QIODevice::ReadOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QVERIFY(hash.addData(&coreFile));
    const QString actual = QString::fromLatin1(hash.result().toHex());

    const QString coreHash = manifest.value("core").toObject().value("sha256").toString();
    // A missing member reads as an empty string and fails here. Only lower-case digits are
    // allowed, matching what toHex() produces for the 32-byte hash.
    QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(coreHash).hasMatch());
    QCOMPARE(coreHash, actual);
    // The manifest lists the same hash a second time under "files", and both entries must agree
    // with the executable.
    QCOMPARE(manifest.value("files").toObject().value("orlivo-core").toString(), actual);
    QVERIFY(!manifest.value("core").toObject().value("version").toString().isEmpty());
}

QTEST_GUILESS_MAIN(TestDevBundle)
#include "tst_dev_bundle.moc"
