#pragma once

#include "platform/core_process.h"
#include "services/core_config_builder.h"
#include "services/core_output_tail.h"
#include "services/proxy_controller.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CoreOperationDone;
class QProcess;
class QTimer;

// Where the controller finds the core and keeps its files, and its time
// limits. The defaults are the application's; tests point it elsewhere and
// shorten the waits.
struct CoreControllerSettings
{
    QString applicationDirectory; // the bundle: core, assets, release-manifest.json
    QString workDirectory; // holds config.json; the core's working directory
    QString metricsListen = CoreConfigBuilder::kDefaultMetricsListen;
    std::chrono::milliseconds startWatch{650}; // alive this long after launch = started
    std::chrono::milliseconds outputGrace{100}; // for late output of a core that exited at once
    std::chrono::milliseconds stopWait{1500}; // for the exit after a kill, before a forced end
    std::chrono::milliseconds configTestTimeout{8000};
    std::chrono::milliseconds statsInterval{3000};
    std::chrono::milliseconds metricsTimeout{4000}; // per step of one metrics request

    // How a stop ends the held core: asked to end first, then, when it outlives
    // `stopWait`, force-ended by process id with the processes it started.
    // Tests stand in here for a core that cannot be ended (an elevated one on
    // Windows). Empty: QProcess::kill and CoreProcess::forceKillCoreProcess.
    std::function<void(QProcess &)> endCore;
    std::function<QCoro::Task<>(qint64 pid)> forceEndCore;

    // The running application's folder and the platform's work directory.
    static CoreControllerSettings defaults();
};

// Runs the proxy core as a child process: writes its configuration, verifies
// the executable against the release manifest, checks the configuration with
// the core's test run, launches it, watches its exit, polls its traffic
// counters and ends it again, together with stray cores of this configuration.
class WindowsCoreProxyController : public QObject, public ProxyController
{
    Q_OBJECT

public:
    explicit WindowsCoreProxyController(CoreControllerSettings settings = CoreControllerSettings::defaults(),
                                        QObject *parent = nullptr);
    ~WindowsCoreProxyController() override;

    QCoro::Task<ProxyStatus> start(const ServerNode &node, QString mode, std::optional<QString> userUuid) override;
    // A start from fields already resolved (and checked) elsewhere: the
    // system helper's, which receives fields, never a node or a document.
    QCoro::Task<ProxyStatus> start(CoreOutboundFields fields);
    QCoro::Task<ProxyStatus> stop() override;
    QCoro::Task<ProxyStatus> status() override;
    // The version is asked of the core only after it passed the manifest check.
    QCoro::Task<CoreReportFacts> describeCore() override;
    // Ends this user's stray cores of this configuration, as a start does.
    QCoro::Task<QStringList> repairNetwork() override;
    QCoro::Task<NetworkLeftovers> leftovers() override;

    QString configFilePath() const;

Q_SIGNALS:
    // A running core ended by itself; status() now reports why.
    void coreExited();

private:

    QCoro::Task<ProxyStatus> _runSerialized(std::function<QCoro::Task<ProxyStatus>()> action);
    QCoro::Task<ProxyStatus> _startLocked(CoreOutboundFields fields, std::optional<ProxyException> refused);
    QCoro::Task<ProxyStatus> _startSteps(CoreOutboundFields fields, std::optional<ProxyException> refused);
    QCoro::Task<ProxyStatus> _stopLocked();
    ProxyStatus _currentStatus(bool running) const;

    QString _resolveCoreBinary() const;
    QString _resolveAssetDirectory() const;
    QMap<QString, QString> _coreEnvironment(const QString &assetDirectory) const;
    QCoro::Task<> _verifyBundledCore(std::shared_ptr<const CoreProcess::HeldExecutable> core);
    QCoro::Task<> _validateConfig(std::shared_ptr<const CoreProcess::HeldExecutable> core, QString configFile,
                                  QString assetDirectory);
    // How many it ended.
    QCoro::Task<int> _terminateRunningCoreProcesses(QString configFile);
    QCoro::Task<> _forceEndCore(qint64 pid);

    void _removeConfigFiles(bool leftoversOnly);
    void _drainProcessOutput(QProcess *process);
    void _watchProcess(QProcess *process);
    void _onProcessExited(QProcess *process, int exitCode);
    void _cancelOutputSubscriptions();

    void _startStatsPolling();
    void _stopStatsPolling();
    void _pollStats(quint64 generation);

    const CoreControllerSettings _settings;
    const CoreConfigBuilder _configBuilder;
    std::shared_ptr<CoreOperationDone> _lastOperation;
    std::shared_ptr<QProcess> _process;
    QProcess *_stoppingProcess = nullptr; // identity only; owned through _process
    std::optional<QDateTime> _startedAt;
    std::optional<QString> _lastErrorCode;
    std::optional<QString> _lastErrorDetail;
    QMetaObject::Connection _stdoutSubscription;
    QMetaObject::Connection _stderrSubscription;
    QProcess *_outputProcess = nullptr; // whose output the tail holds; identity only
    CoreOutputTail _outputTail;
    std::optional<QString> _coreBinary;

    QTimer *_statsTimer = nullptr;
    bool _statsPolling = false;
    quint64 _statsGeneration = 0;
    qint64 _uplinkBytes = 0;
    qint64 _downlinkBytes = 0;
    QNetworkAccessManager _metricsNetwork;
};
