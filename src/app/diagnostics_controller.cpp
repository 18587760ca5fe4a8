/*
 * Turns the current state into a text report on the clipboard. A copy runs from copyTask() through
 * copyReport() to report(), which waits for the core's answer, adds the facts read from the state
 * and builds the text with a redactor filled from that same state. The static steps take the state
 * as a QPointer, because it can be destroyed while a coroutine is suspended.
 */
#include "app/diagnostics_controller.h"

#include "api/api_config.h"
#include "api/token_store.h"
#include "app/app_scope.h"
#include "app/message_bar.h"
#include "models/server_node.h"
#include "state/version_rules.h"
#include "util/detached.h"
#include "util/error_history.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSysInfo>

namespace {

// A scene graph backend reported by name wins; only when that name is empty is the graphics API
// translated. APIs not listed fall to the default text.
QString _rendererName()
{
    const QString backend = QQuickWindow::sceneGraphBackend();
    if (!backend.isEmpty())
        return backend;
    switch (QQuickWindow::graphicsApi()) {
    case QSGRendererInterface::Software: return QStringLiteral("software");
    case QSGRendererInterface::OpenGL: return QStringLiteral("opengl");
    case QSGRendererInterface::Direct3D11: return QStringLiteral("direct3d11");
    case QSGRendererInterface::Vulkan: return QStringLiteral("vulkan");
    case QSGRendererInterface::Metal: return QStringLiteral("metal");
    default: return QStringLiteral("Qt 默认");
    }
}

} // namespace

DiagnosticsController::DiagnosticsController(QObject *parent)
    : QObject(parent)
    , m_state(AppScope::current())
{
}

void DiagnosticsController::copy()
{
    Detached::start(copyTask());
}

QCoro::Task<> DiagnosticsController::copyTask()
{
    // A second call during a running copy ends at once, without waiting for the first.
    if (m_busy)
        co_return;
    // The controller belongs to a view and may be gone when the report is ready, so members are
    // touched after the wait only if this pointer is still set.
    QPointer<DiagnosticsController> self(this);
    m_busy = true;
    Q_EMIT busyChanged();
    co_await copyReport(m_state);
    if (self) {
        m_busy = false;
        Q_EMIT busyChanged();
    }
}

QCoro::Task<> DiagnosticsController::copyReport(QPointer<AppState> state)
{
    const QString text = co_await report(state);
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    MessageBar::instance()->show(kCopied);
}

QCoro::Task<QString> DiagnosticsController::report(QPointer<AppState> state)
{
    if (!state)
        co_return QString();
    // Without a controller these facts keep their defaults and the report is still built.
    CoreReportFacts core;
    if (ProxyController *controller = state->services().proxyController)
        core = co_await controller->describeCore();
    // Checked again because the state may have been destroyed during the wait above.
    if (!state)
        co_return QString();
    // Read after the wait, so the report shows the state as it is now and not as it was when the
    // copy was requested. No suspension follows, so the facts and the redactor describe the same
    // moment.
    DiagnosticsFacts facts = stateFacts(*state);
    facts.coreVersion = core.version;
    facts.manifestCheck = core.manifestCheck;
    facts.coreOutput = core.recentOutput;
    co_return DiagnosticsReport::build(facts, redactorFor(*state));
}

DiagnosticsFacts DiagnosticsController::stateFacts(const AppState &state)
{
    DiagnosticsFacts facts;
    facts.generatedAt = QDateTime::currentDateTime();
    facts.clientVersion = QString::fromUtf8(VersionRules::kClientVersion);
    facts.build = (devOverridesEnabled() ? QStringLiteral("开发版") : QStringLiteral("发行版"))
        + QStringLiteral("，Qt ") + QString::fromLatin1(qVersion()) + QStringLiteral("，") + QSysInfo::buildAbi();
    facts.platform = QSysInfo::prettyProductName() + QStringLiteral("，") + QSysInfo::currentCpuArchitecture()
        + QStringLiteral("，") + QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion();
    facts.renderer = _rendererName();
    facts.proxyMode = state.proxyMode();
    facts.connected = state.connected();
    facts.runningTime = state.proxyDurationDisplay();
    facts.proxyError = state.proxyErrorText();
    if (const TokenStore *tokens = state.services().tokenStore)
        facts.panelBaseUrl = tokens->baseUrl().value_or(QString());
    if (const std::shared_ptr<ServerNode> node = state.selectedNode()) {
        facts.nodeCountry = node->iso + QStringLiteral("（") + node->region + QStringLiteral("）");
        // A port of 0 or below is left out: port 443 gives the host followed by ":443", port 0 the
        // host alone.
        facts.nodeHost = node->port > 0 ? node->host + u':' + QString::number(node->port) : node->host;
    }
    facts.errors = ErrorHistory::instance().entries();
    return facts;
}

// Collects the values to be removed from the report: the stored credentials, the profile's email
// and uuid, and what each node's raw data holds. A new secret kept in the state has to be added
// here too.
SecretRedactor DiagnosticsController::redactorFor(const AppState &state)
{
    SecretRedactor redactor;
    if (const TokenStore *tokens = state.services().tokenStore) {
        // A value that is not set is passed on as an empty text.
        for (const std::optional<QString> &secret : {tokens->authData(), tokens->email(), tokens->password()})
            redactor.addSecret(secret.value_or(QString()));
    }
    if (const UserProfile *profile = state.profile().data()) {
        redactor.addSecret(profile->email);
        redactor.addSecret(profile->uuid);
    }
    if (const NodeList *nodes = state.nodes().data()) {
        // All nodes are covered, not just the selected one, since error texts and core output may
        // mention others.
        for (const std::shared_ptr<ServerNode> &node : *nodes)
            redactor.addSecretsFrom(node->raw);
    }
    return redactor;
}
