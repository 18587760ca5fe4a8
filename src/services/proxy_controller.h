#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class CoreConfigException;
class ServerNode;

// The proxy core's state as one controller call saw it; a fresh value per call.
struct ProxyStatus
{
    bool running = false;
    std::optional<QDateTime> startedAt;
    // Not measured by the core controller; always 0.
    int activeConnections = 0;
    qint64 uplinkBytes = 0;
    qint64 downlinkBytes = 0;
    std::optional<QString> errorCode;
    std::optional<QString> errorDetail;

    // Running time at `now`: zero when not running, without a start time, or
    // when the clock has moved back past the start.
    std::chrono::milliseconds duration(const QDateTime &now) const;

    bool operator==(const ProxyStatus &other) const = default;
};

// A failed start or stop: a stable code, a Chinese message for the user and an
// optional English technical detail (exit codes, core output).
class ProxyException : public std::exception
{
public:
    ProxyException(QString code, QString message, std::optional<QString> detail = std::nullopt);

    // The failure a status reports: its error code, or "CORE_START_FAILED".
    static ProxyException status(const ProxyStatus &status);
    // A configuration the builder refused for the node.
    static ProxyException config(const CoreConfigException &error);

    // The user message for a status error code.
    static QString _readableForCode(const QString &code);

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const std::optional<QString> &detail() const { return m_detail; }
    QString displayMessage() const;

    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    QString m_message;
    std::optional<QString> m_detail;
    QByteArray m_what;
};

// A start refused before the controller is asked (no node, node unreachable).
class ProxyPreflightException : public std::exception
{
public:
    explicit ProxyPreflightException(QString message);

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// What the diagnostics report tells about the core. Empty texts: unknown.
struct CoreReportFacts
{
    QString version; // the core's own answer to "version", first line
    QString manifestCheck; // "通过", or the failure's code and message
    QStringList recentOutput; // the last lines it wrote, oldest first
};

// What VeyraVPN may have left on the machine after a crash: its packet filter
// table, its DNS settings on a tunnel link that is gone, a stray core.
struct NetworkLeftovers
{
    // The table left is the kill switch's: nothing but loopback gets out.
    bool networkHeld = false;
    bool filter = false;
    bool dns = false;
    bool core = false;

    bool any() const { return filter || dns || core; }
    bool operator==(const NetworkLeftovers &) const = default;
};

// Starts, stops and reports the proxy. Starts and stops are carried out one
// after another in call order; status() never changes anything.
class ProxyController
{
public:
    virtual ~ProxyController();

    // `node` is read before the first suspension; the caller may drop it afterwards.
    virtual QCoro::Task<ProxyStatus> start(const ServerNode &node, QString mode, std::optional<QString> userUuid) = 0;
    virtual QCoro::Task<ProxyStatus> stop() = 0;
    virtual QCoro::Task<ProxyStatus> status() = 0;
    // Never fails. By default nothing is known (a core run elsewhere).
    virtual QCoro::Task<CoreReportFacts> describeCore();

    // The kill switch: while on, a connected machine sends nothing beside the
    // tunnel, and a core that dies keeps the block until the next start or
    // stop. Only where the controller can enforce it (the Linux system helper).
    virtual bool killSwitchSupported() const { return false; }
    // Takes effect at the next start.
    virtual void setKillSwitch(bool on) { Q_UNUSED(on); }
    // The block holds although no tunnel runs (the core died).
    virtual bool networkHeld() const { return false; }

    // 修复网络: removes what VeyraVPN left behind and names what it removed,
    // in the order "filter", "dns", "core" (empty: nothing was left). Refused
    // (ProxyException) while a tunnel runs. By default nothing is removed (a
    // core run elsewhere).
    virtual QCoro::Task<QStringList> repairNetwork();
    // What repairNetwork() would remove now; nothing known by default. Never fails.
    virtual QCoro::Task<NetworkLeftovers> leftovers();

    // Told when a running core ends by itself (status() then says why), so
    // that the state looks at once rather than at its next periodic check.
    // One listener; an empty function removes it.
    void setExitListener(std::function<void()> listener) { m_exitListener = std::move(listener); }

protected:
    void _reportCoreExit() const
    {
        if (m_exitListener)
            m_exitListener();
    }

private:
    std::function<void()> m_exitListener;
};
