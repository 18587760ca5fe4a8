#pragma once

#include "api/api_client.h"
#include "api/api_exception.h"
#include "api/auth_repository.h"
#include "api/invite_repository.h"
#include "api/ticket_repository.h"
#include "api/token_store.h"
#include "storage/key_value_store.h"

#include "run_sync.h"

#include <QUuid>

#include <map>
#include <memory>

// Helpers shared by the account screen tests: an in-memory login store, a
// signed-in panel session and repositories that count (or refuse) requests.
namespace AccountFixture {

class MemoryStore : public KeyValueStore
{
public:
    std::map<QString, QString> values;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto it = values.find(key);
        co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        values[key] = value;
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.erase(key);
        co_return;
    }
};

inline TokenStore::HardwareIdSource fixedHardwareId()
{
    return []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("win:test-machine"); };
}

// A client of one panel (or of no panel when the base URL is empty).
struct Session
{
    explicit Session(const QString &baseUrl)
        : tokens(std::make_shared<MemoryStore>(), fixedHardwareId())
        , api(tokens, baseUrl.isEmpty() ? QStringList() : QStringList{baseUrl})
        , auth(api, tokens)
    {
    }

    void signIn(const QString &email, const QString &password) { runSync(auth.login(email, password, false)); }
    // A new account: no plan, no invite code, not admitted to the invite programme.
    QString registerFresh()
    {
        const QString email = QStringLiteral("acct-%1@mail.example").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        runSync(auth.registerAccount(email, QStringLiteral("password-1"), QString(), false));
        return email;
    }

    TokenStore tokens;
    ApiClient api;
    AuthRepository auth;
};

inline const QString kDemoEmail = QStringLiteral("demo@veyra.example");
inline const QString kDemoPassword = QStringLiteral("veyra-demo-2026");

// Forwards to the panel and counts what was asked; can refuse a kind of request.
class CountingTickets : public TicketRepository
{
public:
    using TicketRepository::TicketRepository;
    int creates = 0;
    int replies = 0;
    int closes = 0;
    std::optional<QString> refuseWith; // answer every change with this ApiException message

    QCoro::Task<bool> createTicket(QString subject, QString message) override
    {
        ++creates;
        refuseIfAsked();
        co_return co_await TicketRepository::createTicket(subject, message);
    }
    QCoro::Task<bool> replyTicket(qint64 id, QString message) override
    {
        ++replies;
        refuseIfAsked();
        co_return co_await TicketRepository::replyTicket(id, message);
    }
    QCoro::Task<bool> closeTicket(qint64 id) override
    {
        ++closes;
        refuseIfAsked();
        co_return co_await TicketRepository::closeTicket(id);
    }

private:
    void refuseIfAsked() const
    {
        if (refuseWith)
            throw ApiException(*refuseWith, QStringLiteral("API_ERROR"), 400);
    }
};

class CountingInvites : public InviteRepository
{
public:
    using InviteRepository::InviteRepository;
    int generates = 0;

    QCoro::Task<std::optional<QString>> generateCode() override
    {
        ++generates;
        co_return co_await InviteRepository::generateCode();
    }
};

} // namespace AccountFixture
