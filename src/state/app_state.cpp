/*
 * Keeps the user's selections, theme, client config and profile, and tells views about changes
 * through notify(). Setters compare with the stored value first, so setting the same value again
 * emits nothing. The loaders await a service that may be absent, and hold a QPointer across the
 * wait because the state can be destroyed before the answer arrives. The constructor hooks up the
 * node revision and the controller's exit report; dispose() undoes the timers and connections and
 * silences notify() for good.
 */
#include "state/app_state.h"

#include "api/user_repository.h"
#include "state/version_rules.h"
#include "theme/theme_preferences.h"
#include "util/detached.h"

#include <QPointer>

#include <nlohmann/json.hpp>

namespace {

// Missing or null members count as empty; anything else as its trimmed text form.
QString configText(const nlohmann::ordered_json &config, const char *key)
{
    if (!config.is_object())
        return {};
    const auto it = config.find(key);
    if (it == config.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).trimmed();
    // Numbers and booleans take their JSON spelling: an unquoted 1.20 arrives as "1.2", so a
    // version with a trailing zero has to be sent as a string.
    return QString::fromStdString(it->dump()).trimmed();
}

} // namespace

AppState::AppState(AppServices services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_scheduleReconnect([this](std::chrono::milliseconds delay, std::function<void()> fire) {
        // With this as context object, a pending shot is dropped when the state is destroyed.
        QTimer::singleShot(delay, this, std::move(fire));
    })
{
    // First among the listeners, so that views told of the change see the new revision.
    static quint64 revisions = 0; // UI thread only
    connect(this, &AppState::nodesReplaced, this, [this] { m_nodesRevision = ++revisions; });
    connect(this, &AppState::nodeUpdated, this, [this] { m_nodesRevision = ++revisions; });
    // A core that ends by itself is looked at right away (queued: the
    // controller may be in the middle of its own bookkeeping).
    if (m_services.proxyController) {
        // A state gone meanwhile leaves the listener with nothing to do.
        m_services.proxyController->setExitListener([self = QPointer<AppState>(this)] {
            if (!self)
                return;
            QMetaObject::invokeMethod(self.data(), [self] {
                if (self)
                    self->_onCoreExitReported();
            }, Qt::QueuedConnection);
        });
    }
}

AppState::~AppState()
{
    dispose();
}

void AppState::notify()
{
    if (!m_disposed) {
        Q_EMIT changed();
        Q_EMIT ticked();
    }
}

void AppState::selectNode(const QString &id)
{
    // An unset selection differs from every id, even an empty one, so the first choice always gets
    // through.
    if (m_selectedNodeId == id)
        return;
    m_selectedNodeId = id;
    // Another node is the user's new choice: no automatic try with the old one.
    if (m_reconnect.attempt() > 0) {
        _endReconnect();
        m_reconnectOffered = false;
    }
    notify();
}

void AppState::selectPlan(const QString &id)
{
    if (m_selectedPlanId == id)
        return;
    m_selectedPlanId = id;
    notify();
}

void AppState::setBillingCycle(BillingCycle cycle)
{
    if (m_billingCycle == cycle)
        return;
    m_billingCycle = cycle;
    notify();
}

void AppState::setBillingCycleValue(int cycle)
{
    // Checked before the cast, which would accept any number; -1 or the list's size is ignored
    // without a notification.
    if (cycle < 0 || cycle >= static_cast<int>(kAllBillingCycles.size()))
        return;
    setBillingCycle(static_cast<BillingCycle>(cycle));
}

QCoro::Task<> AppState::loadTheme()
{
    if (!m_services.themePreferences)
        co_return;
    QPointer<AppState> self(this);
    const AppThemeId stored = co_await m_services.themePreferences->load();
    if (!self || stored == m_themeId)
        co_return;
    m_themeId = stored;
    notify();
}

QCoro::Task<> AppState::setThemeId(AppThemeId id)
{
    if (id == m_themeId)
        co_return;
    // Shown before it is stored: a failing save reaches the awaiter, but the new theme stays in
    // effect. Nothing touches the state after the wait, so no guard is needed.
    m_themeId = id;
    notify();
    if (m_services.themePreferences)
        co_await m_services.themePreferences->save(id);
}

void AppState::chooseTheme(const QString &storedId)
{
    Detached::start(setThemeId(AppThemeIds::parse(storedId)));
}

bool AppState::updateNoticeVisible() const
{
    // The dismissal is not tied to a version: applyAppConfig leaves it set, so a newer version
    // arriving later does not bring the notice back.
    return !m_updateNoticeDismissed && VersionRules::clientUpdateRequired(m_latestVersion);
}

void AppState::dismissUpdateNotice()
{
    if (m_updateNoticeDismissed)
        return;
    m_updateNoticeDismissed = true;
    notify();
}

// A key missing from the new config clears the earlier value: after "1.4.0", an empty object
// leaves the latest version empty and notifies.
void AppState::applyAppConfig(const nlohmann::ordered_json &config)
{
    const QString adLink = configText(config, "ad_link_url");
    const QString version = configText(config, "windows_version");
    const QString download = configText(config, "windows_download_url");
    if (adLink == m_adLinkUrl && version == m_latestVersion && download == m_downloadUrl)
        return;
    m_adLinkUrl = adLink;
    m_latestVersion = version;
    m_downloadUrl = download;
    notify();
}

QCoro::Task<> AppState::loadAppConfig()
{
    if (!m_services.userRepository)
        co_return;
    QPointer<AppState> self(this);
    try {
        const nlohmann::ordered_json config = co_await m_services.userRepository->fetchAppConfig();
        if (self)
            applyAppConfig(config);
    } catch (...) {
        // The update notice and the ad link are optional: keep what we have.
    }
}

QCoro::Task<> AppState::loadProfile()
{
    if (!m_services.userRepository)
        co_return;
    QPointer<AppState> self(this);
    m_profile = AsyncState<UserProfile>::loading();
    notify();
    try {
        UserProfile profile = co_await m_services.userRepository->fetchProfile();
        if (!self)
            co_return;
        m_profile = AsyncState<UserProfile>::withData(std::move(profile));
    } catch (...) {
        // The state may also have gone while a failing fetch was under way.
        if (!self)
            co_return;
        m_profile = AsyncState<UserProfile>::withError(std::current_exception());
    }
    notify();
}

void AppState::refreshProfile()
{
    Detached::start(loadProfile());
}

void AppState::dispose()
{
    if (m_disposed)
        return;
    // Set before the teardown steps, so a notify() they cause emits nothing and a second call,
    // such as the destructor's, returns at once.
    m_disposed = true;
    _endReconnect();
    _stopProbing();
    m_proxyTicker.reset();
    // Drops every connection from this object's signals, including the constructor's own revision
    // updates.
    disconnect(this, nullptr, nullptr, nullptr);
}
