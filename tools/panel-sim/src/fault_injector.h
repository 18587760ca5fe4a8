#pragma once

#include "api_exchange.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// A failure the simulator plays instead of (or before) the normal answer.
struct Fault
{
    enum class Kind {
        Delay,    // answer normally after delayMs
        Http500,  // HTTP 500 with an HTML error page
        Envelope, // HTTP 200 with {"code": code, "message": message}
        NotJson,  // HTTP 200 with an HTML page
        Empty,    // HTTP 200 with an empty body
        Drop,     // close the connection without answering
    };

    Kind kind = Kind::Delay;
    int delayMs = 0;  // applies to every kind
    int code = 1001;  // Envelope only
    QString message;  // Envelope only; a default Chinese text when empty
    int remaining = 0; // requests left to affect; 0 = until cleared

    static std::optional<Kind> kindFromName(const QString &name);
    static QString nameOf(Kind kind);
    // From the admin endpoint's JSON object.
    static std::optional<Fault> fromJson(const QJsonObject &object, QString *error);
    QJsonObject toJson() const;
    // The answer for every kind except Delay and Drop.
    ApiReply reply() const;
};

// Faults by request path ("*" for every panel path). A path's own fault wins
// over "*".
class FaultInjector
{
public:
    // "PATH=KIND[:ARG]" as given on the command line; ARG is the delay in
    // milliseconds for "delay" and the envelope code for "envelope".
    bool addFromFlag(const QString &flag, QString *error);
    void set(const QString &path, const Fault &fault) { m_faults.insert(path, fault); }
    void remove(const QString &path) { m_faults.remove(path); }
    void clear() { m_faults.clear(); }

    // The fault for this request, counting it against the fault's remaining uses.
    std::optional<Fault> take(const QString &path);
    QJsonArray toJson() const;

    static bool isValidPath(const QString &path);

private:
    QMap<QString, Fault> m_faults;
};
