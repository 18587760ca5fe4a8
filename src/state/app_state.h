#pragma once

#include "models/billing_cycle.h"
#include "models/plan.h"
#include "models/user_profile.h"
#include "services/latency_probe.h"
#include "services/latency_probe_run.h"
#include "services/proxy_controller.h"
#include "state/app_services.h"
#include "state/async_state.h"
#include "state/reconnect_policy.h"
#include "state/traffic_meter.h"
#include "theme/app_theme_id.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ServerNode;

using NodeList = std::vector<std::shared_ptr<ServerNode>>;

// The one observable application state. Every change is announced through the
// single `changed` signal, delivered synchronously to listeners in the order
// they connected; screens rebuild wholesale on it or through a selector.
class AppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState is created by the application root")

    Q_PROPERTY(QString selectedNodeId READ selectedNodeIdText NOTIFY changed)
    Q_PROPERTY(QString selectedPlanId READ selectedPlanId NOTIFY changed)
    Q_PROPERTY(int billingCycle READ billingCycleValue NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QString proxyError READ proxyErrorText NOTIFY changed)
    Q_PROPERTY(QString proxyMode READ proxyMode NOTIFY changed)
    Q_PROPERTY(QString themeId READ themeIdText NOTIFY changed)
    Q_PROPERTY(QString adLinkUrl READ adLinkUrl NOTIFY changed)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY changed)
    Q_PROPERTY(QString downloadUrl READ downloadUrl NOTIFY changed)
    Q_PROPERTY(bool updateNoticeVisible READ updateNoticeVisible NOTIFY changed)
    Q_PROPERTY(bool hasSelectedNode READ hasSelectedNode NOTIFY changed)
    Q_PROPERTY(QString proxyDurationDisplay READ proxyDurationDisplay NOTIFY ticked)
    Q_PROPERTY(QString proxyTrafficDisplay READ proxyTrafficDisplay NOTIFY changed)
    Q_PROPERTY(double uplinkBytes READ uplinkBytes NOTIFY changed)
    Q_PROPERTY(double downlinkBytes READ downlinkBytes NOTIFY changed)
    Q_PROPERTY(QString uploadSpeedText READ uploadSpeedText NOTIFY changed)
    Q_PROPERTY(QString downloadSpeedText READ downloadSpeedText NOTIFY changed)
    Q_PROPERTY(bool loggingOut READ loggingOut NOTIFY changed)
    Q_PROPERTY(bool autoReconnect READ autoReconnect NOTIFY changed)
    Q_PROPERTY(int reconnectAttempt READ reconnectAttempt NOTIFY changed)
    Q_PROPERTY(QString reconnectStatusText READ reconnectStatusText NOTIFY changed)
    Q_PROPERTY(bool canReconnect READ canReconnect NOTIFY changed)
    Q_PROPERTY(bool killSwitch READ killSwitch NOTIFY changed)
    Q_PROPERTY(bool killSwitchSupported READ killSwitchSupported CONSTANT)
    Q_PROPERTY(bool networkHeld READ networkHeld NOTIFY changed)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY changed)
    Q_PROPERTY(bool autoConnect READ autoConnect NOTIFY changed)
    Q_PROPERTY(QString autoConnectNote READ autoConnectNote NOTIFY changed)
    Q_PROPERTY(bool leftoverNetworkHeld READ leftoverNetworkHeld NOTIFY changed)
    Q_PROPERTY(bool repairingNetwork READ repairingNetwork NOTIFY changed)
    Q_PROPERTY(QString repairResult READ repairResult NOTIFY changed)

public:
    static inline const QString kGlobalMode = QStringLiteral("全局代理");
    static inline const QString kDirectMode = QStringLiteral("直连模式");

    explicit AppState(AppServices services, QObject *parent = nullptr);
    ~AppState() override;

    const AppServices &services() const { return m_services; }

    // Selections
    const std::optional<QString> &selectedNodeId() const { return m_selectedNodeId; }
    QString selectedNodeIdText() const { return m_selectedNodeId.value_or(QString()); }
    Q_INVOKABLE void selectNode(const QString &id);
    QString selectedPlanId() const { return m_selectedPlanId; }
    Q_INVOKABLE void selectPlan(const QString &id);
    BillingCycle billingCycle() const { return m_billingCycle; }
    int billingCycleValue() const { return static_cast<int>(m_billingCycle); }
    void setBillingCycle(BillingCycle cycle);
    Q_INVOKABLE void setBillingCycleValue(int cycle);

    // Profile
    const AsyncState<UserProfile> &profile() const { return m_profile; }
    // Never fails: the outcome is stored in `profile`.
    QCoro::Task<> loadProfile();
    Q_INVOKABLE void refreshProfile();

    // Nodes
    const AsyncState<NodeList> &nodes() const { return m_nodes; }
    // Changes (process-wide unique) whenever the list is replaced or a node in
    // it changes (nodesReplaced, nodeUpdated): what depends on the nodes alone
    // is rebuilt on a new revision, not on every notification.
    quint64 nodesRevision() const { return m_nodesRevision; }
    // Fetches the list, sorts it by region and name, repairs the selection and
    // starts measuring latencies. Failures end up in `nodes`, never with the caller.
    QCoro::Task<> loadNodes();
    Q_INVOKABLE void refreshNodes();
    // The selected node, or the first node when the selection is gone; none without nodes.
    std::shared_ptr<ServerNode> selectedNode() const;
    bool hasSelectedNode() const { return selectedNode() != nullptr; }

    // Plans (app_state_plans.cpp)
    const AsyncState<PlanList> &plans() const { return m_plans; }
    // Fetches the plans, then picks a plan (the first recommended one) when
    // none is chosen and a cycle that some plan offers. Never fails.
    QCoro::Task<> loadPlans();
    Q_INVOKABLE void refreshPlans();
    // The chosen plan, else the first one; none without plans.
    const Plan *selectedPlan() const;
    // The cycles some loaded plan is priced for, in cycle order; monthly and
    // yearly when none is.
    std::vector<BillingCycle> availableBillingCycles() const;

    // Proxy
    bool connected() const { return m_connected; }
    const std::optional<QString> &proxyError() const { return m_proxyError; }
    QString proxyErrorText() const { return m_proxyError.value_or(QString()); }
    QString proxyMode() const { return m_proxyMode; }
    Q_INVOKABLE void setProxyMode(const QString &mode);
    // Starts (after a reachability check of the node) or stops the proxy.
    // Never fails: a failure becomes `proxyError`. Notifies once, at the end.
    // A stop asked for while a start is still checking its node cancels that
    // start: it never reaches the controller.
    QCoro::Task<> setConnected(bool connect);
    Q_INVOKABLE void requestConnected(bool connect);
    // Re-reads the controller status; overlapping calls are dropped.
    QCoro::Task<> syncProxyStatus(bool notifyChange = true);
    // The application came back to the foreground.
    QCoro::Task<> handleAppResumed();
    const ProxyStatus &proxyStatus() const { return m_proxyStatus; }
    qint64 proxyTrafficBytes() const { return m_proxyStatus.uplinkBytes + m_proxyStatus.downlinkBytes; }
    QString proxyTrafficDisplay() const;
    std::chrono::milliseconds proxyDuration() const;
    QString proxyDurationDisplay() const;
    double uplinkBytes() const { return double(m_proxyStatus.uplinkBytes); }
    double downlinkBytes() const { return double(m_proxyStatus.downlinkBytes); }
    // Speeds over the last seconds and the last minute of them, from the
    // counters read once a second while connected.
    const TrafficMeter &trafficMeter() const { return m_traffic; }
    QString uploadSpeedText() const;
    QString downloadSpeedText() const;
    int proxyTickCount() const { return m_proxyTickCount; }
    bool proxyTickerActive() const { return m_proxyTicker != nullptr; }

    // Recovery (app_state_recovery.cpp). A core that stops on its own while
    // connected is either started again automatically (when the user turned
    // that on: back-off per ReconnectPolicy, ended by a start or stop press
    // or another node) or offered for a manual reconnect.
    bool autoReconnect() const { return m_autoReconnect; }
    // Reads the stored choice; never fails.
    QCoro::Task<> loadAutoReconnect();
    // Switches at once, then stores. Switching off ends a reconnect under way.
    QCoro::Task<> setAutoReconnect(bool on);
    Q_INVOKABLE void chooseAutoReconnect(bool on);
    // The automatic try under way or waited for (1-based); 0 when none.
    int reconnectAttempt() const { return m_reconnect.attempt(); }
    // "正在重连（第 N 次）…" while reconnecting, else empty.
    QString reconnectStatusText() const;
    // A core that stopped on its own (or a reconnect that gave up) may be
    // started again by hand: not for failures another start cannot mend.
    bool canReconnect() const;
    Q_INVOKABLE void reconnect();
    // The code of the last proxy failure; empty for a refusal before the core was asked.
    const std::optional<QString> &proxyErrorCode() const { return m_proxyErrorCode; }
    // The machine woke up: check the core now and measure the nodes again.
    QCoro::Task<> handleSystemResumed();
    // The network changed: measure the nodes again and, when connected, check the core.
    QCoro::Task<> handleNetworkChanged();
    // For tests: how a reconnect try is scheduled (default: a single-shot QTimer).
    using ReconnectScheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> fire)>;
    void setReconnectScheduler(ReconnectScheduler schedule) { m_scheduleReconnect = std::move(schedule); }

    // Signs out: stops the proxy (the login screen has no control for it),
    // then clears the stored login and returns true. When the stop fails
    // (`proxyError` says why) and the controller still reports the core
    // running, or cannot tell, the login stays and the result is false.
    // A failure to clear the login reaches the caller.
    QCoro::Task<bool> logout();
    bool loggingOut() const { return m_loggingOut; }

    // The restore the splash screen runs: theme, stored login, proxy status (no notification).
    QCoro::Task<> initializeSession();

    // For tests: a clock, the ticker period and the probe used before a start.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setTickInterval(std::chrono::milliseconds interval) { m_tickInterval = interval; }
    void setLatencyProbe(LatencyProbe probe) { m_latencyProbe = probe; }
    const LatencyProbe &latencyProbe() const { return m_latencyProbe; }

    // Kill switch (断线保护): off by default; only where the controller can hold it.
    bool killSwitch() const { return m_killSwitch; }
    bool killSwitchSupported() const;
    // The kill switch blocks the network although the core is gone.
    bool networkHeld() const;
    QCoro::Task<> loadKillSwitch();
    QCoro::Task<> setKillSwitch(bool on);
    Q_INVOKABLE void chooseKillSwitch(bool on);

    // Starting with the session and connecting by itself (app_state_startup.cpp).
    // Both off unless the user turned them on; kept like 自动重连.
    bool launchAtLogin() const { return m_launchAtLogin; }
    bool autoConnect() const { return m_autoConnect; }
    // Reads both stored choices; never fails.
    QCoro::Task<> loadStartupSettings();
    // Writes or removes the session's autostart entry, then stores the choice;
    // an entry that cannot be written keeps the switch off and says why.
    QCoro::Task<> setLaunchAtLogin(bool on);
    Q_INVOKABLE void chooseLaunchAtLogin(bool on);
    QCoro::Task<> setAutoConnect(bool on);
    Q_INVOKABLE void chooseAutoConnect(bool on);
    // After start, with 启动时自动连接 on and a login kept: waits for
    // `networkReady` and the node list, then connects to the node connected
    // to last, the way a press on 启动 does (preflight, mode, kill switch).
    // With 自动重连 on a failed start is tried again under its rules, else
    // shown once. A node that is gone, or a press on 启动/关闭 meanwhile, means
    // nothing happens; `autoConnectNote` then says why when the node is gone.
    QCoro::Task<> connectAtStart(std::function<QCoro::Task<>()> networkReady);
    QString autoConnectNote() const { return m_autoConnectNote; }

    // 修复网络 (app_state_repair.cpp). A crash may leave the helper's packet
    // filter table (with the kill switch: no network at all), its DNS settings
    // or a core behind; the controller removes them.
    // Asks the controller what is left; said at start when the network is held.
    QCoro::Task<> checkLeftovers();
    // A kill switch table left by a crash holds the network (no connection runs).
    bool leftoverNetworkHeld() const;
    // Never fails: the outcome is `repairResult` and `networkRepaired`.
    QCoro::Task<> repairNetwork();
    Q_INVOKABLE void requestRepairNetwork();
    bool repairingNetwork() const { return m_repairingNetwork; }
    // The last repair's sentence: what was found and removed, or that nothing was.
    QString repairResult() const { return m_repairResult; }

    // Theme
    AppThemeId themeId() const { return m_themeId; }
    QString themeIdText() const { return AppThemeIds::storedId(m_themeId); }
    // Reads the stored theme; failures reach the caller.
    QCoro::Task<> loadTheme();
    // Switches the theme at once, then stores it. The current theme does nothing.
    QCoro::Task<> setThemeId(AppThemeId id);
    // For views: switch to the theme with this stored id without waiting.
    Q_INVOKABLE void chooseTheme(const QString &storedId);

    // Client app config and update notice
    QString adLinkUrl() const { return m_adLinkUrl; }
    QString latestVersion() const { return m_latestVersion; }
    QString downloadUrl() const { return m_downloadUrl; }
    bool updateNoticeVisible() const;
    Q_INVOKABLE void dismissUpdateNotice();
    // Takes "ad_link_url", "windows_version" and "windows_download_url" from the
    // panel's app config; notifies once when any of them changed.
    void applyAppConfig(const nlohmann::ordered_json &config);
    // Fetches the app config and applies it; any failure is swallowed.
    QCoro::Task<> loadAppConfig();

    // Stops timers and subscriptions and silences the change notification for good.
    void dispose();
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();
    // Every `changed`, and every second while connected (the running time and
    // the speed history move; nothing else does). Whatever shows the running
    // time listens to this; everything else only to `changed`, so that the
    // once-a-second tick re-reads nothing that cannot have changed.
    void ticked();
    // Finer-grained companions of `changed`, emitted just before it, for list models.
    void nodesReplaced();
    void nodeUpdated(int index);
    // A start or stop that failed, or a running core found stopped with an error.
    // An event, not a value: the same failure twice is emitted twice.
    void proxyFailed(const QString &message);
    // A setting the platform refused (an autostart entry that cannot be written).
    void settingFailed(const QString &message);
    // 修复网络 ended: its sentence, and whether it failed.
    void networkRepaired(const QString &sentence, bool failed);
    // At start: a kill switch table left by a crash holds the network.
    void networkHeldFound();

protected:
    void notify();

private:
    void _startProbing(const NodeList &list);
    void _stopProbing();
    void _applyProxyStatus(const ProxyStatus &status, bool notifyChange, bool fromStatusRead = false);
    QCoro::Task<> _setConnected(bool connect, std::optional<quint64> reconnectRun);
    void _onCoreStoppedOnItsOwn(const QString &code);
    // Schedules the next automatic try; false when none is left or the failure is final.
    bool _scheduleReconnect(const QString &code);
    void _reconnectNow(quint64 run);
    void _endReconnect();
    void _reprobeLatency();
    // The controller said the core ended by itself: check now, or right after the check under way.
    void _onCoreExitReported();
    static std::optional<QString> _proxyErrorCode(std::exception_ptr error);
    void _updateProxyTicker();
    void _onProxyTick();
    static QString _proxyErrorMessage(std::exception_ptr error);
    // The failure's stable code, for the error history.
    static QString _errorHistoryCode(std::exception_ptr error);
    std::optional<QString> _userUuid() const;
    QCoro::Task<bool> _coreStillRuns();
    // Keeps the node of a successful connection for the next start.
    void _rememberConnectedNode();

    AppServices m_services;

    std::optional<QString> m_selectedNodeId;
    QString m_selectedPlanId;
    BillingCycle m_billingCycle = BillingCycle::monthly;
    bool m_connected = false;
    std::optional<QString> m_proxyError;
    QString m_proxyMode = kGlobalMode;
    AppThemeId m_themeId = AppThemeId::orlivo;
    bool m_killSwitch = false;
    bool m_launchAtLogin = false;
    bool m_autoConnect = false;
    QString m_autoConnectNote;
    std::optional<QString> m_lastNodeId; // as stored: the node connected to last
    quint64 m_userPresses = 0; // presses on 启动/关闭, so an automatic connect gives way
    bool m_leftoverNetworkHeld = false;
    bool m_repairingNetwork = false;
    QString m_repairResult;
    QString m_adLinkUrl;
    QString m_latestVersion;
    QString m_downloadUrl;
    bool m_updateNoticeDismissed = false;
    bool m_disposed = false;

    AsyncState<UserProfile> m_profile = AsyncState<UserProfile>::idle();
    AsyncState<NodeList> m_nodes = AsyncState<NodeList>::idle();
    quint64 m_nodesRevision = 0;
    AsyncState<PlanList> m_plans = AsyncState<PlanList>::idle();
    LatencyProbe m_latencyProbe;
    std::unique_ptr<LatencyProbeRun> m_probeRun;

    ProxyStatus m_proxyStatus;
    TrafficMeter m_traffic;
    std::unique_ptr<QTimer> m_proxyTicker;
    int m_proxyTickCount = 0;
    bool m_syncingProxyStatus = false;
    bool m_exitReportedDuringSync = false; // the controller reported an exit while a check ran
    quint64 m_stopRequests = 0;
    bool m_loggingOut = false;
    std::optional<QString> m_proxyErrorCode;
    bool m_autoReconnect = false;
    bool m_reconnectOffered = false;
    ReconnectPolicy m_reconnect;
    quint64 m_reconnectRun = 0; // changes whenever a reconnect ends, so late timers do nothing
    ReconnectScheduler m_scheduleReconnect;
    std::chrono::milliseconds m_tickInterval{1000};
    // UTC: a local time converts through the time zone rules (mktime) at every
    // read, and the running time is read several times a second while connected.
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTimeUtc(); };
    struct DurationShown
    {
        qint64 seconds = -1;
        QString text;
    };
    mutable DurationShown m_durationShown;
};
