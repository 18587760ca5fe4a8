/*
 * Holds the parts of the proxy interface that need no platform: default answers for optional
 * controller operations, the running-time calculation and the exceptions shown to the user. A
 * failed status or a refused configuration becomes a ProxyException, whose code selects a message
 * and whose parts are joined into one line of text. A controller that overrides none of the
 * optional operations reports nothing known and nothing repaired.
 */
#include "services/proxy_controller.h"

#include "platform/tun_privilege.h"
#include "services/core_config_builder.h"

std::chrono::milliseconds ProxyStatus::duration(const QDateTime &now) const
{
    // A core can be running without a start time; both are needed for a duration.
    if (!running || !startedAt)
        return std::chrono::milliseconds::zero();
    // With a start at 10:00:05 and a clock now at 10:00:00 this is -5000, which is returned as
    // zero.
    const qint64 elapsed = startedAt->msecsTo(now);
    return std::chrono::milliseconds(elapsed > 0 ? elapsed : 0);
}

QCoro::Task<QStringList> ProxyController::repairNetwork()
{
    co_return QStringList();
}

QCoro::Task<NetworkLeftovers> ProxyController::leftovers()
{
    co_return NetworkLeftovers{};
}

ProxyException::ProxyException(QString code, QString message, std::optional<QString> detail)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_detail(std::move(detail))
{
    // what() hands out a pointer into these bytes, so they are stored, and built only after the
    // three parts are set.
    m_what = displayMessage().toUtf8();
}

ProxyException ProxyException::status(const ProxyStatus &status)
{
    const QString code = status.errorCode.value_or(QStringLiteral("CORE_START_FAILED"));
    return ProxyException(code, _readableForCode(code), status.errorDetail);
}

ProxyException ProxyException::config(const CoreConfigException &error)
{
    return ProxyException(QStringLiteral("CORE_CONFIG_INVALID"),
                          QStringLiteral("节点配置不完整或与当前 Orlivo-Core 不兼容"),
                          error.message());
}

QString ProxyException::_readableForCode(const QString &code)
{
    // The right the core lacks differs per system.
    if (code == QLatin1String("CORE_TUN_PERMISSION_DENIED"))
        return TunPrivilege::deniedMessage();
    static const std::pair<const char *, const char *> messages[] = {
        {"VPN_PERMISSION_DENIED", "未授予 Android VPN 权限"},
        {"VPN_PERMISSION_PENDING", "VPN 权限请求正在处理中"},
        {"CORE_CONFIG_MISSING", "核心配置缺失"},
        {"CORE_CONFIG_INVALID", "节点配置无效"},
        {"CORE_BINARY_MISSING", "安装包缺少 Orlivo-Core 核心文件"},
        {"CORE_ASSET_MISSING", "安装包缺少核心资源文件"},
        {"CORE_TUN_SETUP_FAILED", "系统 VPN 通道创建失败"},
        {"CORE_EXITED", "Orlivo-Core 启动后立即退出"},
        {"CORE_START_TIMEOUT", "等待核心启动超时"},
        {"CORE_START_FAILED", "Orlivo-Core 启动失败"},
        {"ORLIVO_CORE", "Orlivo-Core 启动失败"},
    };
    for (const auto &[known, message] : messages) {
        // Codes must match exactly, case included; an unlisted code falls through to the general
        // message below.
        if (code == QLatin1String(known))
            return QString::fromUtf8(message);
    }
    return QStringLiteral("代理启动失败");
}

QString ProxyException::displayMessage() const
{
    QString text = QStringLiteral("启动代理失败 [") + m_code + QStringLiteral("]：") + m_message;
    if (m_detail && !m_detail->isEmpty())
        text += QStringLiteral("：") + *m_detail;
    return text;
}

ProxyPreflightException::ProxyPreflightException(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

ProxyController::~ProxyController() = default;

QCoro::Task<CoreReportFacts> ProxyController::describeCore()
{
    co_return CoreReportFacts{};
}
