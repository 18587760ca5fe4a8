#pragma once

#include "models/billing_cycle.h"
#include "state/app_services.h"
#include "theme/app_theme_id.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json_fwd.hpp>
#include <optional>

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

    // Proxy
    bool connected() const { return m_connected; }
    const std::optional<QString> &proxyError() const { return m_proxyError; }
    QString proxyErrorText() const { return m_proxyError.value_or(QString()); }
    QString proxyMode() const { return m_proxyMode; }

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

    // Stops timers and subscriptions and silences the change notification for good.
    void dispose();
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();

protected:
    void notify();

private:
    AppServices m_services;

    std::optional<QString> m_selectedNodeId;
    QString m_selectedPlanId;
    BillingCycle m_billingCycle = BillingCycle::monthly;
    bool m_connected = false;
    std::optional<QString> m_proxyError;
    QString m_proxyMode = kGlobalMode;
    AppThemeId m_themeId = AppThemeId::orlivo;
    QString m_adLinkUrl;
    QString m_latestVersion;
    QString m_downloadUrl;
    bool m_updateNoticeDismissed = false;
    bool m_disposed = false;
};
