#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AuthRepository;
class TokenStore;

// The sign-in and registration form: its fields, its validation and the
// request. The view binds to the properties and shows `message` texts.
class LoginController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString email MEMBER m_email NOTIFY changed)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY changed)
    Q_PROPERTY(QString confirm MEMBER m_confirm NOTIFY changed)
    Q_PROPERTY(QString inviteCode MEMBER m_inviteCode NOTIFY changed)
    Q_PROPERTY(bool obscurePassword MEMBER m_obscurePassword NOTIFY changed)
    Q_PROPERTY(bool rememberPassword MEMBER m_rememberPassword NOTIFY changed)
    Q_PROPERTY(bool registerMode MEMBER m_registerMode NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool inviteLocked READ inviteLocked CONSTANT)

public:
    explicit LoginController(QObject *parent = nullptr);

    // For tests: the services and the build's invite code (defaults: the application's).
    void setServices(AuthRepository *auth, TokenStore *tokens);
    void setBuildInviteCode(const QString &code);

    bool submitting() const { return m_submitting; }
    bool inviteLocked() const { return !m_buildInviteCode.isEmpty(); }

    // One "@", a "." after it, no blanks.
    static bool validEmail(const QString &text);

    // Fills the form from the stored credentials.
    Q_INVOKABLE void restore();
    QCoro::Task<> restoreSavedCredentials();
    Q_INVOKABLE void submit();
    QCoro::Task<> submitTask();

Q_SIGNALS:
    void changed();
    // A text for the transient message bar.
    void message(const QString &text);
    // Signed in or registered: the view moves on to "/main".
    void succeeded();

private:
    void setSubmitting(bool submitting);

    AuthRepository *m_auth = nullptr;
    TokenStore *m_tokens = nullptr;
    QString m_buildInviteCode;
    QString m_email;
    QString m_password;
    QString m_confirm;
    QString m_inviteCode;
    bool m_obscurePassword = true;
    bool m_rememberPassword = true;
    bool m_registerMode = false;
    bool m_submitting = false;
};
