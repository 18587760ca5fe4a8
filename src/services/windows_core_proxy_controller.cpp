/*
 * Runs the core as a child process and carries out starts, stops and repairs strictly one after
 * another. A start resolves the node, verifies the executable against the manifest, writes and
 * tests the configuration, then launches the core and watches it briefly before calling it
 * running. While it runs, its output is kept as a tail for error details and its traffic counters
 * are polled over local HTTP. Coroutines can outlive the controller, so code that resumes after an
 * await checks a QPointer before touching members again.
 */
#include "services/windows_core_proxy_controller.h"

#include "models/server_node.h"
#include "platform/core_process.h"
#include "platform/process_runner.h"
#include "platform/tun_privilege.h"
#include "services/core_metrics.h"
#include "services/release_manifest.h"
#include "util/next_emission.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <stdexcept>

// The end of one serialized start or stop, awaited by the next one.
class CoreOperationDone : public QObject
{
    Q_OBJECT

public:
    // The flag is set before the signal goes out, so a waiter that arrives later sees it and does
    // not suspend for an emission that has already passed.
    void markDone()
    {
        if (m_done)
            return;
        m_done = true;
        Q_EMIT done();
    }

    // Never fails: the next operation runs whatever the outcome was.
    QCoro::Task<> wait()
    {
        if (!m_done)
            co_await nextEmission(this, &CoreOperationDone::done);
    }

Q_SIGNALS:
    void done();

private:
    bool m_done = false;
};

namespace {

const QString _exitedMessage = QStringLiteral("Orlivo-Core 启动后立即退出");
constexpr qint64 kMaxMetricsBytes = 64 * 1024;
const QString _hashFailedMessage = QStringLiteral("Windows Orlivo-Core 校验失败");

// Thrown into an operation whose controller was destroyed while it waited.
std::runtime_error _controllerGone()
{
    return std::runtime_error("VeyraVPN proxy controller was destroyed during the operation");
}

// Order is preference: the first candidate that is a regular file wins, folders are passed over,
// and an empty string means none was found.
QString _firstExistingFile(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

// The first of the two places that exists; unreadable, malformed or non-object
// content counts as no manifest (the second place is not tried then).
std::optional<nlohmann::json> _readReleaseManifest(const QString &applicationDirectory)
{
    const QDir app(applicationDirectory);
    const QString path = _firstExistingFile({app.filePath(QStringLiteral("release-manifest.json")),
                                             app.filePath(QStringLiteral("data/release-manifest.json"))});
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ReleaseManifest::parse(file.readAll());
}

} // namespace

// Needs a living QCoreApplication, since the application folder is asked from it.
CoreControllerSettings CoreControllerSettings::defaults()
{
    CoreControllerSettings settings;
    settings.applicationDirectory = QCoreApplication::applicationDirPath();
    settings.workDirectory = CoreProcess::defaultWorkDirectory();
    return settings;
}

WindowsCoreProxyController::WindowsCoreProxyController(CoreControllerSettings settings, QObject *parent)
    : QObject(parent)
    , _settings(std::move(settings))
    , _configBuilder(_settings.metricsListen)
    , _lastOperation(std::make_shared<CoreOperationDone>())
{
    // The chain starts with a finished operation, so the first start or stop has nothing to wait
    // for.
    _lastOperation->markDone();
    // The metrics endpoint is local; a system proxy must never see it.
    _metricsNetwork.setProxy(QNetworkProxy::NoProxy);
}

WindowsCoreProxyController::~WindowsCoreProxyController()
{
    // A new generation makes any metrics answer still on its way count as stale.
    ++_statsGeneration;
    if (_statsTimer)
        _statsTimer->stop();
    _cancelOutputSubscriptions();
    // A core nobody supervises any more is not left running; the process object
    // goes once the core has been reaped.
    if (_process) {
        // Disconnected before the kill, so that the exit cannot call back into a controller that
        // is being destroyed.
        _process->disconnect(this);
        _process->kill();
    }
}

QString WindowsCoreProxyController::configFilePath() const
{
    // Absolute because this same text goes on the core's command line and is later used to
    // recognise the processes that belong to this controller.
    return QDir::toNativeSeparators(QDir(_settings.workDirectory).absoluteFilePath(QStringLiteral("config.json")));
}

// Not a coroutine itself: the node is resolved within the call, and only copies travel into the
// queued operation. A refusal is carried along as a value and thrown by _startSteps.
QCoro::Task<ProxyStatus> WindowsCoreProxyController::start(const ServerNode &node, QString mode, std::optional<QString> userUuid)
{
    // Resolved now: the caller's node may be gone once this waits for an
    // earlier operation. A node that cannot be used fails only in its turn.
    std::optional<CoreOutboundFields> fields;
    std::optional<ProxyException> refused;
    try {
        fields = CoreConfigBuilder::resolve(node, mode, userUuid);
    } catch (const CoreConfigException &error) {
        refused = ProxyException::config(error);
    }
    return _runSerialized([this, fields, refused] { return _startLocked(fields.value_or(CoreOutboundFields{}), refused); });
}

QCoro::Task<ProxyStatus> WindowsCoreProxyController::start(CoreOutboundFields fields)
{
    return _runSerialized([this, fields] { return _startLocked(fields, std::nullopt); });
}

QCoro::Task<ProxyStatus> WindowsCoreProxyController::stop()
{
    return _runSerialized([this] { return _stopLocked(); });
}

QCoro::Task<ProxyStatus> WindowsCoreProxyController::status()
{
    // Not queued behind starts and stops. A core still in its start watch has a process but no
    // start time, and so is reported as not running.
    co_return _currentStatus(_process && _startedAt);
}

// Forms a queue out of linked completions. Each call takes the current tail as its predecessor and
// puts its own completion in its place before the first suspension, so the order of calls is the
// order of execution. With A running, B waits for A and C waits for B.
QCoro::Task<ProxyStatus> WindowsCoreProxyController::_runSerialized(std::function<QCoro::Task<ProxyStatus>()> action)
{
    const std::shared_ptr<CoreOperationDone> predecessor = _lastOperation;
    const auto completion = std::make_shared<CoreOperationDone>();
    _lastOperation = completion;

    // The local shared pointers keep both completions alive without the controller; only the
    // controller itself has to be checked after the wait.
    QPointer<WindowsCoreProxyController> self(this);
    co_await predecessor->wait();
    if (!self) {
        // Marked done even here, so that operations queued behind this one wake up and end as
        // well.
        completion->markDone();
        throw _controllerGone();
    }
    try {
        // The action is a parameter held in this coroutine's frame, so the captures of a lambda
        // coroutine stay valid until it finishes.
        ProxyStatus result = co_await action();
        completion->markDone();
        co_return result;
    } catch (...) {
        // A failed operation releases its successor too; otherwise every later start or stop would
        // wait forever.
        completion->markDone();
        throw;
    }
}

ProxyStatus WindowsCoreProxyController::_currentStatus(bool running) const
{
    ProxyStatus status;
    status.running = running;
    // Start time and counters are filled in only for a running core; otherwise they keep the
    // defaults of ProxyStatus.
    if (running) {
        status.startedAt = _startedAt;
        status.uplinkBytes = _uplinkBytes;
        status.downlinkBytes = _downlinkBytes;
    }
    // The last error is reported whether or not the core runs. It stays until a later launch
    // clears it.
    status.errorCode = _lastErrorCode;
    status.errorDetail = _lastErrorDetail;
    return status;
}

QCoro::Task<CoreReportFacts> WindowsCoreProxyController::describeCore()
{
    // Runs outside the queue. Members are read before the first await or after the check below;
    // the version query then works on locals only.
    QPointer<WindowsCoreProxyController> self(this);
    CoreReportFacts facts;
    facts.recentOutput = _outputTail.lines();
    const QString coreBinary = _resolveCoreBinary();
    std::shared_ptr<const CoreProcess::HeldExecutable> core;
    try {
        if (!QFileInfo(coreBinary).isFile())
            throw ProxyException(QStringLiteral("CORE_BINARY_MISSING"), QStringLiteral("缺少 Windows Orlivo-Core 运行时"));
        core = std::make_shared<const CoreProcess::HeldExecutable>(coreBinary);
        co_await _verifyBundledCore(core);
    } catch (const ProxyException &e) {
        facts.manifestCheck = QStringLiteral("未通过 [%1] %2").arg(e.code(), e.message());
        // A core that fails verification is never executed, not even to ask its version.
        co_return facts;
    } catch (...) {
        facts.manifestCheck = QStringLiteral("未通过");
        co_return facts;
    }
    if (!self)
        co_return facts;
    facts.manifestCheck = QStringLiteral("通过");

    ProcessOptions options;
    options.replacedEnvironment = CoreProcess::coreEnvironment(_coreEnvironment(_resolveAssetDirectory()));
    options.timeout = std::chrono::seconds(3);
    // The lambda holds its own reference to the verified executable, tying it to the process
    // launch.
    options.prepare = [core](QProcess &process) { CoreProcess::prepareCoreLaunch(process, core); };
    const QStringList arguments = {QStringLiteral("version")};
    try {
        const ProcessResult result = co_await runProcess(coreBinary, arguments, options);
        // Standard output comes first, then standard error. If the first is empty, trimming
        // removes the joining line break, so an answer given only on standard error still supplies
        // the first line.
        const QString answer = (result.standardOutput + u'\n' + result.standardError).trimmed();
        facts.version = answer.section(QLatin1Char('\n'), 0, 0).trimmed();
    } catch (...) {
        // Unknown version: the report says so.
    }
    co_return facts;
}

QString WindowsCoreProxyController::_resolveCoreBinary() const
{
    const QDir app(_settings.applicationDirectory);
    const QString name = CoreProcess::executableName();
    const QStringList candidates = {app.filePath(name), app.filePath(QStringLiteral("orlivo-core/") + name),
                                    app.filePath(QStringLiteral("data/orlivo-core/") + name)};
    // On Linux <app>/orlivo-core is the bundle's folder: only a file counts.
    const QString found = _firstExistingFile(candidates);
    // With no file found the first candidate is returned, not an empty path; callers therefore
    // test isFile() themselves, and messages can name the expected place.
    return QDir::toNativeSeparators(found.isEmpty() ? candidates.first() : found);
}

QString WindowsCoreProxyController::_resolveAssetDirectory() const
{
    const QDir app(_settings.applicationDirectory);
    for (const QString &candidate : {app.filePath(QStringLiteral("orlivo-core/assets")), app.filePath(QStringLiteral("data/orlivo-core/assets"))}) {
        if (QFileInfo(candidate).isDir())
            return QDir::toNativeSeparators(candidate);
    }
    // Neither bundled folder exists: fall back to one in the work directory, which _startSteps
    // creates before the launch.
    return QDir::toNativeSeparators(QDir(_settings.workDirectory).filePath(QStringLiteral("assets")));
}

QMap<QString, QString> WindowsCoreProxyController::_coreEnvironment(const QString &assetDirectory) const
{
    QMap<QString, QString> environment;
    for (const char *name : {"ORLIVOCORE_LOCATION_ASSET", "orlivocore.location.asset", "XRAY_LOCATION_ASSET", "xray.location.asset"})
        environment.insert(QString::fromLatin1(name), assetDirectory);
    return environment;
}

// Wraps _startSteps so that the steps can throw from anywhere and the configuration file is still
// removed in one place.
QCoro::Task<ProxyStatus> WindowsCoreProxyController::_startLocked(CoreOutboundFields fields, std::optional<ProxyException> refused)
{
    QPointer<WindowsCoreProxyController> self(this);
    ProxyStatus started;
    std::exception_ptr failure;
    try {
        // The exception is kept and rethrown after the cleanup. If the controller has gone, the
        // cleanup is skipped because it reads the controller's settings.
        started = co_await _startSteps(std::move(fields), std::move(refused));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return started;
    // A start that failed leaves no configuration behind.
    if (self)
        _removeConfigFiles(false);
    std::rethrow_exception(failure);
}

// The steps build on each other: old core ended, executable verified, configuration written,
// strays ended, configuration tested, core launched, start watched. It must run inside
// _runSerialized, since it replaces _process and the shared configuration file.
QCoro::Task<ProxyStatus> WindowsCoreProxyController::_startSteps(CoreOutboundFields fields, std::optional<ProxyException> refused)
{
    QPointer<WindowsCoreProxyController> self(this);
    // Calls _stopLocked directly; going through stop() would queue behind the operation now
    // running and never return.
    if (_process) {
        co_await _stopLocked();
        if (!self)
            throw _controllerGone();
    }

    // Comes after the stop, so choosing an unusable node still ends the connection that was
    // running.
    if (refused)
        throw *refused;
    const QString configText = _configBuilder.render(fields);

    const QString coreBinary = _resolveCoreBinary();
    if (!QFileInfo(coreBinary).isFile()) {
        throw ProxyException(QStringLiteral("CORE_BINARY_MISSING"), QStringLiteral("缺少 Windows Orlivo-Core 运行时"),
                             QStringLiteral("请重新安装包含 %1 和 release-manifest.json 的 Windows 客户端包。")
                                 .arg(CoreProcess::executableName()));
    }
    // Held from here to the launch: the file that runs is the file verified.
    const auto core = std::make_shared<const CoreProcess::HeldExecutable>(coreBinary);
    // The hash is computed asynchronously, hence the check for the controller right after it.
    co_await _verifyBundledCore(core);
    if (!self)
        throw _controllerGone();

    const QString workDirectory = _settings.workDirectory;
    const QString assetDirectory = _resolveAssetDirectory();
    CoreProcess::prepareWorkDirectory(workDirectory);
    if (!QDir().mkpath(assetDirectory))
        throw std::runtime_error(QStringLiteral("VeyraVPN cannot create the core asset folder %1").arg(assetDirectory).toStdString());

    const QString configFile = configFilePath();
    // Only the temporaries go here; config.json itself is replaced by the commit below.
    _removeConfigFiles(/*leftoversOnly=*/true);
    // QSaveFile writes to a temporary and renames it on commit, so the core never reads a
    // half-written configuration.
    QSaveFile configOut(configFile);
    // Unbuffered: a write cut short (a full disk) fails here instead of at
    // a flush the commit does not check.
    if (!configOut.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || configOut.write(configText.toUtf8()) < 0 || !configOut.commit())
        throw std::runtime_error(
            QStringLiteral("VeyraVPN cannot write %1: %2").arg(configFile, configOut.errorString()).toStdString());

    // Ends cores from an earlier run that still use this configuration path, before a new one is
    // started with it.
    co_await _terminateRunningCoreProcesses(configFile);
    if (!self)
        throw _controllerGone();

    // C++ does not allow co_await inside a catch block, so the failure is stored and the processes
    // are ended after it.
    std::exception_ptr testFailure;
    try {
        co_await _validateConfig(core, configFile, assetDirectory);
    } catch (...) {
        testFailure = std::current_exception();
    }
    if (!self)
        throw _controllerGone();
    if (testFailure) {
        co_await _terminateRunningCoreProcesses(configFile);
        std::rethrow_exception(testFailure);
    }
    // The test run carries the same configuration path on its command line, so one that lingers is
    // found and ended before the real launch.
    co_await _terminateRunningCoreProcesses(configFile);
    if (!self)
        throw _controllerGone();

    // Shared between this frame and _process: the exit handler may drop _process, and the exit
    // code is still read from this object further down.
    const std::shared_ptr<QProcess> process(new QProcess, &releaseProcess);
    process->setProgram(coreBinary);
    process->setArguments({QStringLiteral("run"), QStringLiteral("-c"), configFile});
    process->setWorkingDirectory(workDirectory);
    process->setProcessEnvironment(CoreProcess::coreEnvironment(_coreEnvironment(assetDirectory)));
    CoreProcess::prepareCoreLaunch(*process, core);
    // Output and exit are followed from the first moment; the exit watch only
    // acts once the process is held.
    _cancelOutputSubscriptions();
    _outputTail.clear();
    _drainProcessOutput(process.get());
    _watchProcess(process.get());

    const bool launched = co_await startProcess(process.get());
    if (!self)
        throw _controllerGone();
    if (!launched) {
        // The process was never stored in _process, so there is nothing to stop; only the output
        // connections have to be undone.
        _cancelOutputSubscriptions();
        const QString error = process->errorString();
        _lastErrorCode = QStringLiteral("CORE_START_FAILED");
        _lastErrorDetail = error;
        throw ProxyException(QStringLiteral("CORE_START_FAILED"), QStringLiteral("无法启动 Windows Orlivo-Core"), error);
    }

    // From here on _onProcessExited accepts this process as the controller's own. The start time
    // stays empty until the watch has passed, which keeps status() from reporting a running core
    // too early.
    _process = process;
    _startedAt.reset();
    _lastErrorCode.reset();
    _lastErrorDetail.reset();

    // A core that ends within startWatch counts as a failed start; one that outlives it counts as
    // started.
    const bool exited = co_await waitForProcessExit(process.get(), _settings.startWatch);
    if (!self)
        throw _controllerGone();
    if (!exited) {
        _startedAt = QDateTime::currentDateTimeUtc();
        // Must be set before polling begins, because _pollStats does nothing without it.
        _coreBinary = coreBinary;
        _startStatsPolling();
        co_return _currentStatus(true);
    }

    // The exit handler may have cleared this already, as it listens to the same process.
    if (_process == process)
        _process.reset();
    _startedAt.reset();
    // Output written just before the exit may still be on its way.
    co_await QCoro::sleepFor(_settings.outputGrace);
    if (!self)
        throw _controllerGone();
    // Read only after the grace period, from the local pointer, since _process is already empty.
    const int exitCode = reportedExitCode(process->exitCode(), process->exitStatus());
    const QString detail = TunPrivilege::withHint(QStringLiteral("Core exited with code %1").arg(exitCode) + _outputTail.formatted(),
                                                  coreBinary);
    // The output decides the code: a core that was denied the tunnel gets the permission code, any
    // other early exit CORE_EXITED.
    const QString code = TunPrivilege::isDenied(detail) ? QStringLiteral("CORE_TUN_PERMISSION_DENIED") : QStringLiteral("CORE_EXITED");
    _lastErrorCode = code;
    _lastErrorDetail = detail;
    // Kept connected through the grace period, because the detail above is made from what arrived
    // in it.
    _cancelOutputSubscriptions();
    throw ProxyException(code, _exitedMessage, detail);
}

// Compares the executable's SHA-256 with the manifest and throws a ProxyException with a separate
// code for a missing manifest, a missing hash and a mismatch. No member is used after the await,
// so it is the callers who check whether the controller still exists.
QCoro::Task<> WindowsCoreProxyController::_verifyBundledCore(std::shared_ptr<const CoreProcess::HeldExecutable> core)
{
    const QString name = CoreProcess::executableName();
    const auto manifest = _readReleaseManifest(_settings.applicationDirectory);
    if (!manifest) {
        throw ProxyException(QStringLiteral("CORE_MANIFEST_MISSING"), QStringLiteral("缺少 Windows Orlivo-Core 校验清单"),
                             QStringLiteral("release-manifest.json 不存在，无法验证 bundled %1。").arg(name));
    }
    const std::optional<QString> expected = ReleaseManifest::coreSha256(*manifest, name);
    // The manifest value arrives trimmed, so one made of blanks is empty here and is rejected like
    // an absent one.
    if (!expected || expected->isEmpty()) {
        throw ProxyException(QStringLiteral("CORE_MANIFEST_INVALID"), QStringLiteral("Windows Orlivo-Core 校验清单无效"),
                             QStringLiteral("release-manifest.json 未包含 core.sha256 或 files[%1]。").arg(name));
    }
    const QString actual = co_await CoreProcess::sha256File(core);
    // Hex digits may be in either case: "AB12" in the manifest matches "ab12".
    if (actual.toLower() != expected->toLower()) {
        throw ProxyException(QStringLiteral("CORE_HASH_MISMATCH"), _hashFailedMessage,
                             QStringLiteral("%1 SHA256 mismatch. expected=%2 actual=%3").arg(name, *expected, actual));
    }
}

// Lets the core itself judge the configuration: it is run with -test in the same environment and
// work directory as the real launch, and exit code 0 means accepted.
QCoro::Task<> WindowsCoreProxyController::_validateConfig(std::shared_ptr<const CoreProcess::HeldExecutable> core,
                                                          QString configFile, QString assetDirectory)
{
    QPointer<WindowsCoreProxyController> self(this);
    // The path comes from the held executable, so the test runs the same file that was verified
    // and will be launched.
    const QString coreBinary = core->path();
    ProcessOptions options;
    options.workingDirectory = _settings.workDirectory;
    options.replacedEnvironment = CoreProcess::coreEnvironment(_coreEnvironment(assetDirectory));
    options.timeout = _settings.configTestTimeout;
    options.prepare = [core](QProcess &process) { CoreProcess::prepareCoreLaunch(process, core); };
    const QStringList arguments = {QStringLiteral("run"), QStringLiteral("-test"), QStringLiteral("-c"), configFile};
    ProcessResult result;
    try {
        result = co_await runProcess(coreBinary, arguments, options);
    } catch (const ProcessTimeoutError &) {
        throw ProxyException(QStringLiteral("CORE_START_TIMEOUT"), QStringLiteral("Orlivo-Core 配置检查超时"));
    }
    if (!self)
        throw _controllerGone();
    if (result.exitCode == 0)
        co_return;
    const QString detail = TunPrivilege::withHint(
        QStringLiteral("Core config check failed with code %1").arg(result.exitCode) + formatProcessResult(result), coreBinary);
    // Stored as well as thrown, so that a later status() still gives the reason.
    _lastErrorCode = QStringLiteral("CORE_CONFIG_INVALID");
    _lastErrorDetail = detail;
    throw ProxyException(QStringLiteral("CORE_CONFIG_INVALID"), QStringLiteral("节点配置无效"), detail);
}

// Ends the processes whose command line holds this configuration path, one at a time, and returns
// how many were found.
QCoro::Task<int> WindowsCoreProxyController::_terminateRunningCoreProcesses(QString configFile)
{
    // configFile is already absolute, as the owned processes' command lines hold it.
    QPointer<WindowsCoreProxyController> self(this);
    const QList<qint64> ids = co_await CoreProcess::findOwnedCoreProcesses(configFile);
    for (const qint64 id : ids) {
        // Checked on every round, because the previous await may have outlived the controller
        // whose settings are read next. Callers check again after the last one.
        if (!self)
            throw _controllerGone();
        // A handler in the settings replaces the default way of ending a process.
        if (_settings.forceEndCore)
            co_await _settings.forceEndCore(id);
        else
            co_await CoreProcess::endStrayCoreProcess(id, configFile);
    }
    co_return int(ids.size());
}

QCoro::Task<QStringList> WindowsCoreProxyController::repairNetwork()
{
    // In turn with starts and stops, so that it never ends a core being started.
    auto removed = std::make_shared<QStringList>();
    // The queue only passes on a ProxyStatus, so the list of removed items leaves through a shared
    // pointer.
    co_await _runSerialized([this, removed]() -> QCoro::Task<ProxyStatus> {
        // Tested inside the queued action, not before it: a start that was queued earlier has
        // finished by now and its core counts as running.
        if (_process)
            throw ProxyException(QStringLiteral("CORE_RUNNING"), QStringLiteral("连接正在运行，请先关闭连接再修复网络"));
        if (co_await _terminateRunningCoreProcesses(configFilePath()) > 0)
            removed->append(QStringLiteral("core"));
        co_return _currentStatus(false);
    });
    co_return *removed;
}

QCoro::Task<NetworkLeftovers> WindowsCoreProxyController::leftovers()
{
    NetworkLeftovers found;
    // The running core uses the same configuration path and would otherwise be listed as a stray.
    if (_process)
        co_return found;
    try {
        // Nothing of the controller is used after this await, so no check is needed.
        found.core = !(co_await CoreProcess::findOwnedCoreProcesses(configFilePath())).isEmpty();
    } catch (const std::exception &) {
        // Unknown counts as nothing found; 修复网络 looks again.
    }
    co_return found;
}

// The last resort of a stop whose core outlived the wait. It uses the same settings handler as the
// stray search but has a different default.
QCoro::Task<> WindowsCoreProxyController::_forceEndCore(qint64 pid)
{
    return _settings.forceEndCore ? _settings.forceEndCore(pid) : CoreProcess::forceKillCoreProcess(pid);
}

void WindowsCoreProxyController::_removeConfigFiles(bool leftoversOnly)
{
    // The configuration holds the user's id: it exists only while it is used.
    // Temporaries of writes that were killed midway go as well.
    QDir work(_settings.workDirectory);
    const QString name = QStringLiteral("config.json");
    // QSaveFile adds a dot and six characters to the name, as in config.json.AbC123; the six
    // question marks match just that and leave config.json alone.
    for (const QString &leftover : work.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System))
        work.remove(leftover);
    if (!leftoversOnly)
        work.remove(name);
}

void WindowsCoreProxyController::_drainProcessOutput(QProcess *process)
{
    // Records whose output the tail now holds; _onProcessExited flushes the tail only for this
    // process.
    _outputProcess = process;
    _stdoutSubscription = connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        _outputTail.append(CoreOutputTail::Stream::Stdout, process->readAllStandardOutput());
    });
    _stderrSubscription = connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        _outputTail.append(CoreOutputTail::Stream::Stderr, process->readAllStandardError());
    });
}

void WindowsCoreProxyController::_cancelOutputSubscriptions()
{
    disconnect(_stdoutSubscription);
    disconnect(_stderrSubscription);
    _stdoutSubscription = {};
    _stderrSubscription = {};
    // An exit arriving after this no longer touches the tail.
    _outputProcess = nullptr;
}

void WindowsCoreProxyController::_watchProcess(QProcess *process)
{
    // This connection is not among those _cancelOutputSubscriptions undoes. An exit is therefore
    // still delivered after the output has been detached, and _onProcessExited sorts out which
    // process it concerns.
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus exitStatus) {
        _onProcessExited(process, reportedExitCode(exitCode, exitStatus));
    });
}

// Handles the end of any watched process, but changes the controller's state only for the one it
// holds. It separates a wanted end, marked by _stoppingProcess, from a core that ended by itself.
void WindowsCoreProxyController::_onProcessExited(QProcess *process, int exitCode)
{
    if (process == _outputProcess) {
        // A last line without a line break still belongs in the tail.
        _outputTail.flush(CoreOutputTail::Stream::Stdout);
        _outputTail.flush(CoreOutputTail::Stream::Stderr);
    }
    // Covers an exit before the process was stored, or after a stop or a new start let go of it.
    if (!_process || process != _process.get())
        return;
    const bool wasStopping = process == _stoppingProcess;
    if (wasStopping)
        _stoppingProcess = nullptr;
    _process.reset();
    _startedAt.reset();
    _stopStatsPolling();
    // The core that was reading the configuration is gone, so the file with the user's id goes at
    // once.
    _removeConfigFiles(false);
    // A core ended by a stop dies of the kill; that is no failure of the core.
    if (wasStopping)
        return;
    // The binary's path is recorded only after the start watch; an earlier exit resolves it again.
    const QString detail = TunPrivilege::withHint(QStringLiteral("Core exited with code %1").arg(exitCode) + _outputTail.formatted(),
                                                  _coreBinary.value_or(_resolveCoreBinary()));
    // Set before the notifications below, so that a listener calling status() finds the reason.
    _lastErrorCode = TunPrivilege::isDenied(detail) ? QStringLiteral("CORE_TUN_PERMISSION_DENIED") : QStringLiteral("CORE_EXITED");
    _lastErrorDetail = detail;
    Q_EMIT coreExited();
    _reportCoreExit();
}

// Also works with no core held: it then only ends strays and clears the state. Must run inside the
// queue, like _startSteps.
QCoro::Task<ProxyStatus> WindowsCoreProxyController::_stopLocked()
{
    QPointer<WindowsCoreProxyController> self(this);
    // A local reference, because the exit handler empties _process while this coroutine is
    // waiting.
    const std::shared_ptr<QProcess> process = _process;
    const QString configFile = configFilePath();
    _stopStatsPolling();

    std::exception_ptr failure;
    try {
        if (process) {
            // Set before the kill, or the exit handler would take the wanted end for a crash and
            // report it.
            _stoppingProcess = process.get();
            if (_settings.endCore)
                _settings.endCore(*process);
            else
                process->kill();
            const bool exited = co_await waitForProcessExit(process.get(), _settings.stopWait);
            if (!self)
                throw _controllerGone();
            // The process id is still valid here, as the process has not been seen to exit.
            if (!exited)
                co_await _forceEndCore(process->processId());
            if (!self)
                throw _controllerGone();
        }
        // Done after the held core has been dealt with, so the search is left with whatever else
        // uses the configuration.
        co_await _terminateRunningCoreProcesses(configFile);
    } catch (const ProxyException &) {
        failure = std::current_exception();
    }
    if (!self)
        throw _controllerGone();
    if (failure) {
        // With the mark gone, a later exit of this core is reported as its own failure again.
        _stoppingProcess = nullptr;
        // The core may still run: keep reporting it and its traffic.
        if (process && _process == process && _startedAt)
            _startStatsPolling();
        std::rethrow_exception(failure);
    }

    // The exit handler has usually done part of this; repeating it covers a process whose exit
    // signal has not arrived.
    _process.reset();
    _stoppingProcess = nullptr;
    _startedAt.reset();
    _coreBinary.reset();
    _cancelOutputSubscriptions();
    _removeConfigFiles(false);
    co_return _currentStatus(false);
}

// Begins a new polling run. Each run has its own generation number, captured by the timer and by
// its requests, so answers of an older run can be told apart.
void WindowsCoreProxyController::_startStatsPolling()
{
    if (_statsTimer) {
        _statsTimer->stop();
        _statsTimer->deleteLater();
        _statsTimer = nullptr;
    }
    const quint64 generation = ++_statsGeneration;
    _uplinkBytes = 0;
    _downlinkBytes = 0;
    // Asked once right away; the timer's first tick comes only after a full interval.
    _pollStats(generation);
    _statsTimer = new QTimer(this);
    _statsTimer->setInterval(_settings.statsInterval);
    connect(_statsTimer, &QTimer::timeout, this, [this, generation] { _pollStats(generation); });
    _statsTimer->start();
}

void WindowsCoreProxyController::_stopStatsPolling()
{
    if (_statsTimer) {
        _statsTimer->stop();
        _statsTimer->deleteLater();
        _statsTimer = nullptr;
    }
    // A request in flight is not aborted; its answer is dropped because it carries the old number.
    ++_statsGeneration;
    // The dropped answer returns before clearing this flag, so it is cleared here; otherwise the
    // next run would never send a request.
    _statsPolling = false;
    _uplinkBytes = 0;
    _downlinkBytes = 0;
}

void WindowsCoreProxyController::_pollStats(quint64 generation)
{
    // One request at a time: a tick that finds one in flight is skipped.
    if (!_coreBinary || !_process || _statsPolling || generation != _statsGeneration)
        return;
    _statsPolling = true;

    QNetworkRequest request(QUrl(QStringLiteral("http://%1/debug/vars").arg(_settings.metricsListen)));
    // Connecting, the answer's head and its body each get the limit (a stalled
    // transfer is abandoned), and the whole request is capped as well.
    request.setTransferTimeout(int(_settings.metricsTimeout.count()));
    // A redirect is not followed; its status then fails the test for 200 below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = _metricsNetwork.get(request);
    // With a limit of 2000 ms the whole request ends after 6000 ms at the latest. The reply is the
    // timer's context, so nothing fires once it has been deleted.
    QTimer::singleShot(_settings.metricsTimeout * 3, reply, &QNetworkReply::abort);
    // The counters fit in a few hundred bytes: a larger answer is not read.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // The total is -1 when the server names no length, so the bytes received are tested too.
        // The limit is 64 * 1024 = 65536 bytes.
        if (received > kMaxMetricsBytes || total > kMaxMetricsBytes)
            reply->abort();
    });
    // A callback rather than an awaiting coroutine: the reply belongs to this
    // controller and goes with it, leaving nothing suspended behind.
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation] {
        // Scheduled before any return, so stale and failed replies are freed as well.
        reply->deleteLater();
        // Answers of an earlier polling run, or after the core has gone, are dropped.
        if (generation != _statsGeneration)
            return;
        _statsPolling = false;
        if (!_process || reply->error() != QNetworkReply::NoError
            || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200
            || reply->bytesAvailable() > kMaxMetricsBytes)
            return; // metrics failures are silent; the counters keep their values
        // An answer that yields no counters leaves the previous values in place.
        if (const auto counters = parseTrafficCounters(reply->readAll())) {
            _uplinkBytes = counters->uplinkBytes;
            _downlinkBytes = counters->downlinkBytes;
        }
    });
}

#include "windows_core_proxy_controller.moc"
