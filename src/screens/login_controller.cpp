/*
 * Checks the form's fields, sends a login or registration and reports the outcome through signals.
 * Services come from the current application scope, if there is one, and may be null, so each task
 * tests its own before use. m_submitting spans the request and blocks a second one. Both tasks
 * watch the controller across their awaits, because the view can destroy it meanwhile.
 */
#include "screens/login_controller.h"

#include "api/api_config.h"
#include "api/api_exception.h"
#include "api/auth_repository.h"
#include "api/token_store.h"
#include "app/app_scope.h"
#include "state/app_state.h"
#include "util/detached.h"

#include <QPointer>
#include <QRegularExpression>

LoginController::LoginController(QObject *parent)
    : QObject(parent)
{
    if (AppState *state = AppScope::current()) {
        m_auth = state->services().authRepository;
        m_tokens = state->services().tokenStore;
    }
    setBuildInviteCode(buildInviteCode());
}

void LoginController::setServices(AuthRepository *auth, TokenStore *tokens)
{
    m_auth = auth;
    m_tokens = tokens;
}

// A code that is blank after trimming leaves the invite field alone; otherwise it fills the field,
// and inviteLocked turns true.
void LoginController::setBuildInviteCode(const QString &code)
{
    m_buildInviteCode = code.trimmed();
    if (!m_buildInviteCode.isEmpty())
        m_inviteCode = m_buildInviteCode;
    Q_EMIT changed();
}

bool LoginController::validEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(text).hasMatch();
}

void LoginController::restore()
{
    Detached::start(restoreSavedCredentials());
}

QCoro::Task<> LoginController::restoreSavedCredentials()
{
    if (!m_tokens)
        co_return;
    QPointer<LoginController> self(this);
    co_await m_tokens->load();
    if (!self)
        co_return;
    m_rememberPassword = m_tokens->rememberPassword();
    const QString email = m_tokens->email().value_or(QString());
    if (!email.isEmpty())
        m_email = email;
    const QString password = m_tokens->password().value_or(QString());
    // The password is filled in only if remembering is on; the email above is restored either way.
    if (m_rememberPassword && !password.isEmpty())
        m_password = password;
    Q_EMIT changed();
}

void LoginController::submit()
{
    Detached::start(submitTask());
}

QCoro::Task<> LoginController::submitTask()
{
    if (m_submitting)
        co_return;
    // Local copies keep the request on the values that were validated, even if the fields are
    // edited while it runs. The email is trimmed, but the password is sent exactly as typed.
    const QString email = m_email.trimmed();
    const QString password = m_password;
    if (!validEmail(email)) {
        Q_EMIT message(QStringLiteral("请输入有效的邮箱地址"));
        co_return;
    }
    if (password.size() < 8) {
        Q_EMIT message(QStringLiteral("密码至少 8 位"));
        co_return;
    }
    if (m_registerMode && m_confirm != password) {
        Q_EMIT message(QStringLiteral("两次输入的密码不一致"));
        co_return;
    }
    if (!m_auth) {
        Q_EMIT message(QStringLiteral("操作失败，请稍后再试"));
        co_return;
    }
    QPointer<LoginController> self(this);
    setSubmitting(true);
    try {
        if (m_registerMode) {
            // The build's code wins over whatever the field holds by now.
            const QString invite = m_buildInviteCode.isEmpty() ? m_inviteCode.trimmed() : m_buildInviteCode;
            co_await m_auth->registerAccount(email, password, invite, m_rememberPassword);
        } else {
            co_await m_auth->login(email, password, m_rememberPassword);
        }
        // Emitting can run view code that destroys this controller, hence the renewed test before
        // the flag is cleared.
        if (self)
            Q_EMIT succeeded();
    } catch (const ApiException &e) {
        if (self)
            Q_EMIT message(e.message());
    } catch (...) {
        // Catches what is not an ApiException, so the flag below is still cleared and the form can
        // be submitted again.
        if (self)
            Q_EMIT message(QStringLiteral("操作失败，请稍后再试"));
    }
    if (self)
        setSubmitting(false);
}

void LoginController::setSubmitting(bool submitting)
{
    if (m_submitting == submitting)
        return;
    m_submitting = submitting;
    Q_EMIT changed();
}
