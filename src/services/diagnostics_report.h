#pragma once

#include "util/error_history.h"

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

// Everything the diagnostics report tells, gathered by the caller. Texts may
// hold secrets (core output, error details, the panel URL): the report
// removes them.
struct DiagnosticsFacts
{
    QDateTime generatedAt;
    QString clientVersion;
    QString build; // release or development build, Qt version
    QString platform;
    QString renderer;
    QString coreVersion; // empty: unknown
    QString manifestCheck; // empty: unknown
    QString proxyMode;
    bool connected = false;
    QString runningTime;
    QString proxyError; // the failure shown now, if any
    QString panelBaseUrl; // the base URL in use; only its host is reported
    QString nodeCountry; // empty: no node selected
    QString nodeHost;
    QStringList coreOutput; // oldest first
    QList<ErrorHistory::Entry> errors; // oldest first
};

// Removes secrets from text: the ones the application knows (token,
// password, e-mail, user UUID, REALITY keys, short ids) wherever they occur,
// and by their shape those it does not know: UUIDs, e-mail addresses,
// 43-character base64url keys, bearer tokens and JWTs, secret-named fields
// (`"publicKey": "…"`, `sid=…`) and everything after the host of a URL.
class SecretRedactor
{
public:
    static inline const QString kHidden = QStringLiteral("[已隐藏]");

    void addSecret(const QString &secret);
    // The text values of secret-named members anywhere in a panel record
    // (a node's user id, public key, short ids …).
    void addSecretsFrom(const nlohmann::ordered_json &record);

    QString redact(QString text) const;

private:
    QStringList m_secrets;
};

namespace DiagnosticsReport {

// "host" or "host:port" of a URL; "未知" when it has no host.
QString hostOf(const QString &url);

// The plain-text report, every line passed through `redactor`.
QString build(const DiagnosticsFacts &facts, const SecretRedactor &redactor);

} // namespace DiagnosticsReport
