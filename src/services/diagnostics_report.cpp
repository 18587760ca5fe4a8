/*
 * Turns gathered facts into a plain-text diagnostics report without secrets. A SecretRedactor is
 * filled beforehand, with single values or with those found under secret-sounding names in a JSON
 * record. build() lays the facts out as labelled lines, cuts the panel URL to its host, and runs
 * the finished text through redact() once. redact() hides the known values first, then whatever
 * looks like a secret by its shape, in an order where earlier patterns clear the way for later
 * ones.
 */
#include "services/diagnostics_report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace {

// Known secrets this short could also be part of ordinary words or numbers:
// they are hidden only where they stand alone.
constexpr qsizetype kShortSecret = 6;

const QString kUnknown = QStringLiteral("未知");
const QString kNone = QStringLiteral("无");

// Member names whose text values are secrets, compared in lower case
// without "_" and "-".
const std::set<std::string> &_secretKeys()
{
    // Entries must already have the form _normalizedKey() returns: one with a capital, "_" or "-"
    // would never match.
    static const std::set<std::string> keys = {"uuid", "useruuid", "userid", "publickey", "privatekey", "password",
                                               "pbk", "shortid", "shortids", "sid", "token", "authdata",
                                               "subscribeurl", "subscriptionurl"};
    return keys;
}

// Brings the spellings of one name together: "user_uuid", "User-UUID" and "userUuid" become
// "useruuid".
std::string _normalizedKey(const std::string &key)
{
    std::string normalized;
    for (const char c : key) {
        if (c == '_' || c == '-')
            continue;
        normalized += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return normalized;
}

// Takes a string or the strings in nested arrays, so "shortIds": ["a1", "b2"] gives two secrets;
// numbers, booleans and null give none.
void _collectTexts(const nlohmann::ordered_json &value, QStringList &into)
{
    if (value.is_string()) {
        into << QString::fromStdString(value.get<std::string>());
    } else if (value.is_array()) {
        for (const auto &element : value)
            _collectTexts(element, into);
    }
}

void _collectSecrets(const nlohmann::ordered_json &value, QStringList &into)
{
    if (value.is_object()) {
        for (const auto &[key, member] : value.items()) {
            // A matching name hands its member to _collectTexts(), which looks at no names; under
            // other names the search goes deeper.
            if (_secretKeys().count(_normalizedKey(key)))
                _collectTexts(member, into);
            else
                _collectSecrets(member, into);
        }
    } else if (value.is_array()) {
        for (const auto &element : value)
            _collectSecrets(element, into);
    }
}

// scheme://host[:port], without user info; "/[已隐藏]" stands for a path,
// query or fragment (where subscription tokens live).
QString _urlWithoutSecrets(const QString &scheme, const QString &rest)
{
    const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    QString authority = end < 0 ? rest : rest.left(end);
    const QString tail = end < 0 ? QString() : rest.mid(end);
    authority = authority.mid(authority.lastIndexOf(u'@') + 1);
    QString result = scheme + QStringLiteral("://") + authority;
    if (!tail.isEmpty() && tail != u"/")
        result += u'/' + SecretRedactor::kHidden;
    return result;
}

QString _replaceUrls(const QString &text)
{
    static const QRegularExpression url(QStringLiteral("\\b([A-Za-z][A-Za-z0-9+.-]{1,15})://([^\\s\"'<>]*)"));
    QString result;
    qsizetype last = 0;
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(last, match.capturedStart() - last);
        result += _urlWithoutSecrets(match.captured(1), match.captured(2));
        last = match.capturedEnd();
    }
    return result + text.mid(last);
}

// Indented under its heading; the lines of a multi-line entry further in,
// so that each entry stands out.
QString _indented(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        lines[i].prepend(i == 0 ? QStringLiteral("  ") : QStringLiteral("    "));
    return lines.join(u'\n');
}

QString _orUnknown(const QString &text)
{
    return text.trimmed().isEmpty() ? kUnknown : text;
}

} // namespace

void SecretRedactor::addSecret(const QString &secret)
{
    const QString trimmed = secret.trimmed();
    // An empty entry must stay out: its pattern in redact() would match at empty positions and
    // scatter markers through the text.
    if (trimmed.isEmpty() || m_secrets.contains(trimmed))
        return;
    m_secrets << trimmed;
    // Longest first, so that a secret inside another one leaves no part behind.
    std::sort(m_secrets.begin(), m_secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

void SecretRedactor::addSecretsFrom(const nlohmann::ordered_json &record)
{
    QStringList found;
    _collectSecrets(record, found);
    for (const QString &secret : found)
        addSecret(secret);
}

// Known secrets go first, while they still stand in the text unchanged. The marker holds no
// character that ends a URL match, so a URL with a hidden part is still recognised whole.
QString SecretRedactor::redact(QString text) const
{
    for (const QString &secret : m_secrets) {
        if (secret.size() >= kShortSecret) {
            text.replace(secret, kHidden, Qt::CaseInsensitive);
        } else {
            // Escaped, because a secret may hold characters with a meaning in a pattern. "ab12" is
            // hidden in "id ab12," but left in "ab123", where it is part of a longer word.
            const QRegularExpression alone(QStringLiteral("(?<![A-Za-z0-9])") + QRegularExpression::escape(secret)
                                               + QStringLiteral("(?![A-Za-z0-9])"),
                                           QRegularExpression::CaseInsensitiveOption);
            text.replace(alone, kHidden);
        }
    }

    text = _replaceUrls(text);

    // Must run before the field pattern, whose unquoted value ends at a space: on "Authorization:
    // Bearer abc" that one alone would hide "Bearer" and leave "abc".
    static const QRegularExpression bearer(QStringLiteral("\\b[Bb]earer\\s+[^\\s\"',;]+"));
    text.replace(bearer, QStringLiteral("Bearer ") + kHidden);
    static const QRegularExpression jwt(QStringLiteral("\\beyJ[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+(?:\\.[A-Za-z0-9_-]*)?"));
    text.replace(jwt, kHidden);
    // Group 1, the name with its separator, is put back so that the reader sees which field was
    // there. The value may be a bracketed list, a quoted text or a bare word; the list form also
    // matches an earlier marker, so "sid=[已隐藏]" stays as it is.
    static const QRegularExpression field(
        QStringLiteral("((?<![A-Za-z0-9_])[\"']?(?:token|auth_?data|authorization|password|passwd|uuid|user_?uuid|user_?id|"
                       "public_?key|private_?key|pbk|short_?ids?|sid|subscribe_?url|subscription_?url)[\"']?\\s*[:=]\\s*)"
                       "(\\[[^\\]]*\\]|\"[^\"]*\"|'[^']*'|[^\\s,;&\"'}\\]]+)"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(field, QStringLiteral("\\1") + kHidden);
    static const QRegularExpression email(QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,}"));
    text.replace(email, kHidden);
    static const QRegularExpression uuid(
        QStringLiteral("\\b[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\b"));
    text.replace(uuid, kHidden);
    // A REALITY key: 32 bytes in unpadded base64url (or padded base64).
    static const QRegularExpression key(QStringLiteral("(?<![A-Za-z0-9_+/=-])[A-Za-z0-9_+/-]{43}=?(?![A-Za-z0-9_+/=-])"));
    // The lookarounds demand a run of exactly 43 characters (256 bits at 6 each, rounded up), so a
    // 64-digit hex hash is not hidden in part.
    text.replace(key, kHidden);
    return text;
}

namespace DiagnosticsReport {

QString hostOf(const QString &url)
{
    static const QRegularExpression authority(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://(?:[^/?#@]*@)?([^/?#]+)"));
    const QRegularExpressionMatch match = authority.match(url.trimmed());
    return match.hasMatch() ? match.captured(1) : kUnknown;
}

QString build(const DiagnosticsFacts &facts, const SecretRedactor &redactor)
{
    QStringList lines;
    const auto line = [&](const QString &label, const QString &value) { lines << label + u'：' + value; };
    const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

    lines << QStringLiteral("VeyraVPN 诊断信息");
    line(QStringLiteral("生成时间"), facts.generatedAt.toString(timeFormat));
    line(QStringLiteral("客户端版本"), _orUnknown(facts.clientVersion));
    line(QStringLiteral("构建"), _orUnknown(facts.build));
    line(QStringLiteral("平台"), _orUnknown(facts.platform));
    line(QStringLiteral("渲染"), _orUnknown(facts.renderer));
    line(QStringLiteral("核心版本"), _orUnknown(facts.coreVersion));
    line(QStringLiteral("核心校验"), _orUnknown(facts.manifestCheck));
    line(QStringLiteral("代理模式"), _orUnknown(facts.proxyMode));
    line(QStringLiteral("连接状态"), facts.connected ? QStringLiteral("已连接") : QStringLiteral("未连接"));
    line(QStringLiteral("运行时长"), _orUnknown(facts.runningTime));
    if (!facts.proxyError.trimmed().isEmpty())
        line(QStringLiteral("当前错误"), facts.proxyError);
    line(QStringLiteral("面板"), hostOf(facts.panelBaseUrl));
    if (facts.nodeHost.isEmpty()) {
        line(QStringLiteral("节点"), QStringLiteral("未选择"));
    } else {
        line(QStringLiteral("节点国家/地区"), _orUnknown(facts.nodeCountry));
        line(QStringLiteral("节点主机"), facts.nodeHost);
    }

    lines << QString() << QStringLiteral("最近错误（%1 条）：").arg(facts.errors.size());
    if (facts.errors.isEmpty())
        lines << _indented(kNone);
    for (const ErrorHistory::Entry &error : facts.errors)
        lines << _indented(error.time.toString(timeFormat) + QStringLiteral(" [") + error.code + QStringLiteral("] ")
                           + error.message);

    lines << QString() << QStringLiteral("核心输出（最近 %1 行）：").arg(facts.coreOutput.size());
    if (facts.coreOutput.isEmpty())
        lines << _indented(kNone);
    for (const QString &output : facts.coreOutput)
        lines << _indented(output);

    // Redacting the joined text treats all sections alike and still matches a field name whose
    // value follows on the next line of an error message.
    return redactor.redact(lines.join(u'\n')) + u'\n';
}

} // namespace DiagnosticsReport
