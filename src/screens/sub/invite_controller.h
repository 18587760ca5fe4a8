#pragma once

#include "app/router.h"
#include "models/invite_data.h"
#include "screens/sub/loadable_controller.h"
#include "state/async_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class InviteRepository;

// The invite screen: the user's code and commission, generating a code when
// eligible, and copying the code or the invite link.
class InviteController : public LoadableController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code NOTIFY loadStateChanged)
    Q_PROPERTY(bool hasCode READ hasCode NOTIFY loadStateChanged)
    Q_PROPERTY(QString codeText READ codeText NOTIFY loadStateChanged)
    Q_PROPERTY(QString commissionCountText READ commissionCountText NOTIFY loadStateChanged)
    Q_PROPERTY(QString commissionBalanceText READ commissionBalanceText NOTIFY loadStateChanged)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY loadStateChanged)
    Q_PROPERTY(QString applyHint READ applyHint NOTIFY loadStateChanged)
    Q_PROPERTY(QString applyLabel READ applyLabel NOTIFY loadStateChanged)
    Q_PROPERTY(bool generating READ generating NOTIFY generatingChanged)

public:
    explicit InviteController(QObject *parent = nullptr);

    // For tests: the repository and router (defaults: the application's).
    void setRepository(InviteRepository *repository) { m_repository = repository; }
    void setRouter(Router *router) { m_router = router; }

    const AsyncState<InviteData> &state() const { return m_invite; }
    QString code() const;
    bool hasCode() const { return !code().isEmpty(); }
    // The code, or "尚未生成".
    QString codeText() const;
    QString commissionCountText() const;
    // "¥" and the balance in yuan.
    QString commissionBalanceText() const;
    bool canGenerate() const;
    // The line and button of the "become an agent" card.
    QString applyHint() const;
    QString applyLabel() const;
    bool generating() const { return m_generating; }

    QCoro::Task<> loadTask();
    // Only without a code and when eligible; reloads afterwards, which brings the code.
    Q_INVOKABLE void generate();
    QCoro::Task<> generateTask();
    Q_INVOKABLE void copyCode();
    Q_INVOKABLE void shareLink();
    // The agent screen on top of this one.
    Q_INVOKABLE void openAgent();

Q_SIGNALS:
    void generatingChanged();

protected:
    void startLoad() override;

private:
    const InviteData *data() const { return m_invite.data(); }
    void setInvite(AsyncState<InviteData> invite);
    void setGenerating(bool generating);

    InviteRepository *m_repository = nullptr;
    QPointer<Router> m_router;
    AsyncState<InviteData> m_invite = AsyncState<InviteData>::loading();
    bool m_generating = false;
};
