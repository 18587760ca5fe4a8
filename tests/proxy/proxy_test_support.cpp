/*
 * Gives the core tests a bundle to run, a port, a sample node and a child process tied to the life
 * of a C++ object. The bundle paths derive from one compile-time directory, so a test can run the
 * core in place or copy the bundle elsewhere and alter the copy. A started core receives its mode
 * through its environment, which therefore has to be set before the start.
 */
#include "proxy_test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTest>

namespace ProxyTest {

QString devBundleDirectory()
{
    // The macro has to be a string literal, as it is joined to "/.." at compile time. cleanPath
    // then folds the step up: "/build/bin/sim/.." becomes "/build/bin".
    return QDir::cleanPath(QStringLiteral(VEYRA_CORE_SIM_DIR "/.."));
}

QString coreSimExecutable()
{
    return QDir(devBundleDirectory()).filePath(QStringLiteral("orlivo-core/orlivo-core"));
}

bool copyDevBundle(const QString &directory)
{
    const QDir source(devBundleDirectory());
    const QDir target(directory);
    const QStringList files = {QStringLiteral("release-manifest.json"), QStringLiteral("orlivo-core/orlivo-core")};
    QStringList all = files;
    QDirIterator assets(source.filePath(QStringLiteral("orlivo-core/assets")), QDir::Files, QDirIterator::Subdirectories);
    while (assets.hasNext())
        all << source.relativeFilePath(assets.next());
    for (const QString &file : std::as_const(all)) {
        const QString to = target.filePath(file);
        // QFile::copy neither creates folders nor overwrites, so the parent folder comes first,
        // and a second copy into the same directory returns false. A failure leaves the files
        // copied so far.
        if (!QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(source.filePath(file), to))
            return false;
    }
    return true;
}

quint16 freeLoopbackPort()
{
    QTcpServer server;
    // Port 0 lets the system choose. The server closes on return, which frees the port for the
    // caller; a result of 0 means that listening failed.
    if (!server.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    return server.serverPort();
}

ServerNode vlessNode()
{
    ServerNode node;
    node.id = 7;
    node.name = QStringLiteral("新加坡 01");
    node.host = QStringLiteral("sg-1.example.net");
    node.port = 443;
    node.type = QStringLiteral("vless");
    node.raw = nlohmann::ordered_json{
        {"id", 7},
        {"name", "新加坡 01"},
        {"host", "sg-1.example.net"},
        {"port", 443},
        {"type", "vless"},
        {"network", "xhttp"},
        {"tlsSettings",
         {{"security", "reality"},
          {"serverName", "www.example.com"},
          {"publicKey", "0YuRiu3kOvLt73Fg57_cE-Ze5mWHe1l2iHtEZbIXGko"},
          {"shortId", "071b02f4a31b8e43"}}},
    };
    return node;
}

TestCore::TestCore(const QString &executable, const QStringList &arguments, const QString &mode)
    : m_process(std::make_unique<QProcess>())
{
    // Starts from the inherited environment, because setProcessEnvironment replaces the child's
    // whole set of variables.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORLIVO_CORE_SIM_MODE"), mode);
    m_process->setProcessEnvironment(environment);
    m_process->setProgram(executable);
    m_process->setArguments(arguments);
    m_process->start();
    // A test helper may block: the child's start is what the test is about to use.
    if (m_process->waitForStarted(10000))
        m_pid = m_process->processId();
}

TestCore::~TestCore()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool TestCore::isRunning() const
{
    return m_process->state() == QProcess::Running;
}

bool TestCore::waitForEnd(int timeoutMs)
{
    // qWaitFor keeps processing events while it waits, so QProcess can notice the exit and update
    // its state.
    return QTest::qWaitFor([this] { return m_process->state() == QProcess::NotRunning; }, timeoutMs);
}

} // namespace ProxyTest
