#pragma once

#include "models/server_node.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// Shared by the tests that run the stand-in core of the development bundle.
// Everything stays on 127.0.0.1.
namespace ProxyTest {

// The build's bin folder: orlivo-core/orlivo-core, orlivo-core/assets/ and
// release-manifest.json.
QString devBundleDirectory();
QString coreSimExecutable();

// Copies the bundle into `directory` (which exists), for tests that alter it.
bool copyDevBundle(const QString &directory);

// A loopback port nobody listens on right now.
quint16 freeLoopbackPort();

// A VLESS REALITY node the configuration builder and the stand-in accept.
ServerNode vlessNode();

// A core started by the test itself, e.g. a stray one; killed when destroyed.
class TestCore
{
public:
    // Runs the stand-in with `arguments` and ORLIVO_CORE_SIM_MODE = mode.
    TestCore(const QString &executable, const QStringList &arguments, const QString &mode);
    ~TestCore();

    bool isRunning() const;
    qint64 pid() const { return m_pid; }
    // Waits (bounded) for the process to end.
    bool waitForEnd(int timeoutMs = 10000);

private:
    std::unique_ptr<QProcess> m_process;
    qint64 m_pid = 0;
};

} // namespace ProxyTest
