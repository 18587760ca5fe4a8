#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>

// Every failure of a panel request: a Chinese message that screens show
// unchanged, a stable upper-case code for decisions, and the HTTP status when
// there was an answer.
class ApiException : public std::exception
{
public:
    ApiException(QString message, QString code, std::optional<int> statusCode = std::nullopt);

    const QString &message() const { return m_message; }
    const QString &code() const { return m_code; }
    std::optional<int> statusCode() const { return m_statusCode; }
    const char *what() const noexcept override { return m_what.c_str(); }

    // Whether the stored login is no longer valid (401/403 by status or code).
    bool isUnauthorized() const;

    // From a decoded JSON object and the HTTP status of its answer.
    static ApiException fromEnvelope(const nlohmann::ordered_json &object, int status);
    // From the text of an answer with an error status. Text that is not a
    // JSON object becomes the message, cut to 200 characters; a markup page
    // gives the status's default message.
    static ApiException fromBody(const QString &text, int status);
    // No panel could be reached; `detail` says why when there is something to say.
    static ApiException networkDetail(const QString &detail = QString());

    // Whether an envelope's "code" value means success (null counts as success).
    static bool isSuccessCode(const nlohmann::ordered_json &value);
    // The message for a status when the answer gives none.
    static QString defaultMessage(int status);
    // What a screen shows for a failure: the panel's message for an
    // ApiException, otherwise the screen's own fallback text.
    static QString userMessage(std::exception_ptr error, const QString &fallback);

    static QString _codeForStatus(int status);
    // Nothing for null or a blank text.
    static std::optional<QString> _codeForValue(const nlohmann::ordered_json &value);

private:
    QString m_message;
    QString m_code;
    std::optional<int> m_statusCode;
    std::string m_what;
};
