// AppState: starting and stopping the proxy, the status copy and its ticker.
#include "state/app_state.h"

#include <tuple>
#include <utility>

#include "api/auth_repository.h"
#include "models/server_node.h"
#include "services/core_config_builder.h"
#include "util/detached.h"
#include "util/error_history.h"
#include "util/format.h"

#include <QDebug>
#include <algorithm>
#include <QPointer>

void AppState::setProxyMode(const QString &mode)
{
    if (mode == m_proxyMode)
        return;
    // The mode is only stored here; _setConnected() reads it at the next start.
    m_proxyMode = mode;
    notify();
}

QCoro::Task<> AppState::setConnected(bool connect)
{
    // A press on start or stop takes over from an automatic reconnect.
    ++m_userPresses;
    // Raising the run number makes a reconnect that is already scheduled, or under way with the
    // old number, recognise itself as outdated.
    _endReconnect();
    m_reconnectOffered = false;
    co_await _setConnected(connect, std::nullopt);
}

// Shared by a user's press, which passes no run number, and an automatic try, which passes its
// own. A failure is not thrown on to the caller: it ends up in m_proxyError and m_proxyErrorCode,
// and logout() looks there after its stop.
QCoro::Task<> AppState::_setConnected(bool connect, std::optional<quint64> reconnectRun)
{
    QPointer<AppState> self(this);
    if (!connect)
        ++m_stopRequests;
    // Read after the increment, so a stop does not count itself as a newer one. If a start reads 3
    // here and a stop raises the count to 4 during the probe, the start sees the difference and
    // gives up.
    const quint64 stopsBefore = m_stopRequests;
    try {
        ProxyStatus status;
        if (connect) {
            const std::shared_ptr<ServerNode> node = selectedNode();
            if (!node)
                throw ProxyPreflightException(QStringLiteral("未选择可启动的节点"));
            // Direct mode starts without the reachability check; in other modes a node that gives
            // no latency ends the start before the controller is asked.
            if (!CoreConfigBuilder::isDirectMode(m_proxyMode)) {
                const std::optional<int> latency = co_await m_latencyProbe.probeNode(*node);
                if (!self)
                    co_return;
                if (m_stopRequests != stopsBefore)
                    co_return; // stopped while the node was checked: the stop has the last word
                if (!latency)
                    throw ProxyPreflightException(QStringLiteral("节点不可达: ") + node->host + u':' + QString::number(node->port));
                node->latencyMs = latency;
                if (const NodeList *list = m_nodes.data()) {
                    // The list may have been reloaded during the probe. The node is looked up by
                    // pointer, and without a match no row is reported.
                    const auto it = std::find(list->begin(), list->end(), node);
                    if (it != list->end())
                        Q_EMIT nodeUpdated(int(it - list->begin()));
                }
            }
            status = co_await m_services.proxyController->start(*node, m_proxyMode, _userUuid());
        } else {
            status = co_await m_services.proxyController->stop();
        }
        if (!self)
            co_return;
        // With false the status sends no change notice of its own; the notify at the end comes
        // once m_connected and the error fields are settled too.
        _applyProxyStatus(status, false);
        m_proxyError.reset();
        m_proxyErrorCode.reset();
        m_connected = connect ? status.running : false;
        // A start replaces whatever table a crash left.
        if (m_connected) {
            m_leftoverNetworkHeld = false;
            m_autoConnectNote.clear();
            _rememberConnectedNode();
        }
        // An empty reconnectRun equals no number, so this holds only for an automatic try that is
        // still current. Success then resets the count of tries.
        if (reconnectRun == m_reconnectRun)
            _endReconnect();
    } catch (...) {
        if (!self)
            co_return;
        if (reconnectRun && *reconnectRun != m_reconnectRun)
            co_return; // an automatic try the user took over from: their action has the last word
        m_connected = false;
        m_proxyError = _proxyErrorMessage(std::current_exception());
        m_proxyErrorCode = _proxyErrorCode(std::current_exception());
        ErrorHistory::instance().record(_errorHistoryCode(std::current_exception()), *m_proxyError);
        bool retrying = false;
        // Here too a user's own failed press never matches, so it does not set off a series of
        // automatic tries.
        if (reconnectRun == m_reconnectRun) {
            // A failed automatic try: the next one, or the end (shown once).
            retrying = _scheduleReconnect(m_proxyErrorCode.value_or(QString()));
            if (!retrying) {
                _endReconnect();
                m_reconnectOffered = ReconnectPolicy::isRetryable(m_proxyErrorCode.value_or(QString()));
            }
        }
        notify();
        // While another try is scheduled, the views learn of the failure through notify alone.
        // proxyFailed is sent when no further try follows.
        if (!retrying)
            Q_EMIT proxyFailed(*m_proxyError);
        co_return;
    }
    notify();
}

void AppState::requestConnected(bool connect)
{
    Detached::start(setConnected(connect));
}

std::optional<QString> AppState::_proxyErrorCode(std::exception_ptr error)
{
    // An exception_ptr does not reveal its type, so the error is thrown again and sorted by the
    // handlers. An error that is no ProxyException has no code, and callers turn that into an
    // empty string where they need one.
    try {
        std::rethrow_exception(error);
    } catch (const ProxyException &e) {
        return e.code();
    } catch (...) {
        return std::nullopt;
    }
}

QString AppState::_errorHistoryCode(std::exception_ptr error)
{
    // The preflight handler stands before the one for ProxyException, so a preflight failure gets
    // its fixed code however the two types are related.
    try {
        std::rethrow_exception(error);
    } catch (const ProxyPreflightException &) {
        return QStringLiteral("PROXY_PREFLIGHT");
    } catch (const ProxyException &e) {
        return e.code();
    } catch (...) {
        return QStringLiteral("PROXY_ERROR");
    }
}

QString AppState::_proxyErrorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ProxyPreflightException &e) {
        return e.message();
    } catch (const ProxyException &e) {
        return e.displayMessage();
    } catch (...) {
        return QStringLiteral("启动代理失败，请稍后重试");
    }
}

void AppState::_applyProxyStatus(const ProxyStatus &status, bool notifyChange, bool fromStatusRead)
{
    // Has to be worked out before m_proxyStatus is overwritten. It takes a change from running to
    // not running together with an error code; a stop without a code does not count, nor does a
    // second read of the same dead core.
    const bool stoppedOnItsOwn = m_proxyStatus.running && !status.running && status.errorCode;
    // An idle connection's status read (every fifth second) finds nothing
    // new; it then wakes no view.
    const auto shown = [this] { return std::tuple(m_proxyStatus, m_connected, m_proxyError, m_proxyErrorCode, m_reconnectOffered); };
    // The tuple holds copies, so the comparison further down still sees the old values after the
    // members have changed.
    const auto shownBefore = shown();
    m_proxyStatus = status;
    m_connected = status.running;
    if (status.running) {
        m_proxyError.reset();
        m_proxyErrorCode.reset();
        m_reconnectOffered = false;
    } else if (status.errorCode) {
        // A stopped status without an error code reaches neither branch and leaves an earlier
        // error message in place.
        m_proxyError = ProxyException::status(status).displayMessage();
        m_proxyErrorCode = status.errorCode;
    }
    // Only status reads add a traffic sample; the answer to a start or stop does not. Any status
    // that is not running clears the meter.
    if (!status.running)
        m_traffic.clear();
    else if (fromStatusRead)
        m_traffic.record(std::chrono::milliseconds(m_now().toMSecsSinceEpoch()),
                         TrafficMeter::Counters{status.uplinkBytes, status.downlinkBytes});
    // The ticker goes by m_proxyStatus.running, so this has to come after the assignment above.
    _updateProxyTicker();
    // Only a status read finds a lost connection; a stop's answer may report
    // an exit not seen yet, and must not start the core again.
    if (stoppedOnItsOwn && fromStatusRead)
        _onCoreStoppedOnItsOwn(*status.errorCode);
    // Compared only after the lost connection is handled, because that step may change
    // m_reconnectOffered, which is part of the tuple.
    if (notifyChange && shown() != shownBefore)
        notify();
    // The same conditions led into the branch above that sets m_proxyError, which is why it is
    // read here without a test.
    if (stoppedOnItsOwn) {
        ErrorHistory::instance().record(*status.errorCode, *m_proxyError);
        Q_EMIT proxyFailed(*m_proxyError);
    }
}

void AppState::_updateProxyTicker()
{
    if (!m_proxyStatus.running) {
        m_proxyTicker.reset();
        m_proxyTickCount = 0;
        return;
    }
    // A ticker that already runs is left alone. Replacing it at each status read would restart its
    // interval.
    if (m_proxyTicker)
        return;
    m_proxyTicker = std::make_unique<QTimer>();
    m_proxyTicker->setInterval(m_tickInterval);
    QObject::connect(m_proxyTicker.get(), &QTimer::timeout, this, &AppState::_onProxyTick);
    m_proxyTicker->start();
}

void AppState::_onProxyTick()
{
    ++m_proxyTickCount;
    m_traffic.tick();
    if (!m_disposed)
        Q_EMIT ticked();
    // The count returns to 0 when the proxy stops, so the reads fall on ticks 5, 10, 15 and so on
    // of each connection.
    if (m_proxyTickCount % 5 == 0)
        Detached::start(syncProxyStatus(true));
}

QCoro::Task<> AppState::syncProxyStatus(bool notifyChange)
{
    // One read at a time: a second caller returns at once and does not wait for the first one's
    // result.
    if (m_syncingProxyStatus || !m_services.proxyController)
        co_return;
    QPointer<AppState> self(this);
    m_syncingProxyStatus = true;
    try {
        const ProxyStatus status = co_await m_services.proxyController->status();
        if (self)
            _applyProxyStatus(status, notifyChange, true);
    } catch (...) {
        qWarning().noquote() << QStringLiteral("VeyraVPN") + QStringLiteral(" syncProxyStatus failed (keeping last status): ")
                                    + Detached::describe(std::current_exception());
        // A failed read keeps the last status, but the meter is still told the time, with no
        // counters to go with it.
        if (self && m_proxyStatus.running)
            m_traffic.record(std::chrono::milliseconds(m_now().toMSecsSinceEpoch()), std::nullopt);
    }
    if (self) {
        // The flag has to be cleared first. _onCoreExitReported() would otherwise take the read as
        // still under way and only set m_exitReportedDuringSync again. The exchange clears that
        // request as it reads it, so one report leads to one more read.
        m_syncingProxyStatus = false;
        if (std::exchange(m_exitReportedDuringSync, false))
            _onCoreExitReported();
    }
}

QCoro::Task<> AppState::handleAppResumed()
{
    QPointer<AppState> self(this);
    if (m_services.authRepository)
        co_await m_services.authRepository->loadPersistedToken();
    if (self)
        co_await syncProxyStatus(true);
}

QCoro::Task<> AppState::initializeSession()
{
    QPointer<AppState> self(this);
    co_await loadTheme();
    if (!self)
        co_return;
    if (m_services.authRepository)
        co_await m_services.authRepository->loadPersistedToken();
    if (!self)
        co_return;
    // The status comes last, after the theme and the stored token, and false keeps this first read
    // from sending a change notice.
    co_await syncProxyStatus(false);
}

std::chrono::milliseconds AppState::proxyDuration() const
{
    return m_proxyStatus.duration(m_now());
}

QString AppState::proxyDurationDisplay() const
{
    // Several views read it at every tick: formatted once per second shown.
    const qint64 seconds = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(proxyDuration()).count());
    // At 61.2 and 61.9 seconds the value is 61 both times, so the second call returns the stored
    // text. A negative duration counts as 0.
    if (seconds != m_durationShown.seconds)
        m_durationShown = {seconds, Format::formatDurationHms(std::chrono::seconds(seconds))};
    return m_durationShown.text;
}

QString AppState::proxyTrafficDisplay() const
{
    return Format::formatBytes(proxyTrafficBytes());
}

QString AppState::uploadSpeedText() const
{
    return Format::formatSpeed(m_traffic.uplinkPerSecond());
}

QString AppState::downloadSpeedText() const
{
    return Format::formatSpeed(m_traffic.downlinkPerSecond());
}

std::optional<QString> AppState::_userUuid() const
{
    // Without a loaded profile the core is started with no uuid; the start is not refused here.
    const UserProfile *profile = m_profile.data();
    if (!profile)
        return std::nullopt;
    return profile->uuid;
}
