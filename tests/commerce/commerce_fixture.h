/*
 * Builds a working client for the commerce tests, with an in-memory store in place of a persistent
 * one and order calls that are counted on their way to the panel. Client wires the token store,
 * the API client, the repositories and the app state together; signIn() then has to run before
 * calls that need an account. Tests reach into its public members to read counters, set the
 * checkout hook or drive the state.
 */
#pragma once

#include "api/api_client.h"
#include "api/auth_repository.h"
#include "api/order_repository.h"
#include "api/plan_repository.h"
#include "api/token_store.h"
#include "api/user_repository.h"
#include "state/app_state.h"
#include "storage/key_value_store.h"

#include "run_sync.h"

#include <QMap>

#include <functional>

#include <memory>

// The commerce side of the client over one panel: repositories and the app
// state, signed in as the given account.
namespace CommerceFixture {

inline const QString kDemoEmail = QStringLiteral("demo@veyra.example");
inline const QString kDemoPassword = QStringLiteral("veyra-demo-2026");

class MemoryStore : public KeyValueStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Tells a missing key from a stored empty string, which is returned as a value.
        if (!values.contains(key))
            co_return std::nullopt;
        co_return values.value(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }
    QMap<QString, QString> values;
};

// The panel's orders, counting what is asked; a test can act just before a
// payment is sent.
class CountingOrders : public OrderRepository
{
public:
    using OrderRepository::OrderRepository;
    int fetches = 0;
    int creates = 0;
    int checkouts = 0;
    std::function<void()> beforeCheckout;

    QCoro::Task<OrderList> fetchOrders() override
    {
        ++fetches;
        // Hands on the base class's task; the count has already gone up when the caller gets it.
        return OrderRepository::fetchOrders();
    }
    QCoro::Task<QString> createOrder(const Plan &plan, BillingCycle cycle, QString couponCode) override
    {
        ++creates;
        return OrderRepository::createOrder(plan, cycle, std::move(couponCode));
    }
    QCoro::Task<nlohmann::ordered_json> checkoutOrder(QString tradeNo, QString method) override
    {
        ++checkouts;
        // Runs before the base class sends the request, so the hook may change or delete what the
        // caller relies on.
        if (beforeCheckout)
            beforeCheckout();
        co_return co_await OrderRepository::checkoutOrder(std::move(tradeNo), std::move(method));
    }
};

// Lets a test send notifications of its own.
class TestAppState : public AppState
{
public:
    using AppState::AppState;
    using AppState::notify;
};

struct Client
{
    explicit Client(const QString &baseUrl)
        : tokens(std::make_shared<MemoryStore>(),
                 []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("linux:test-machine"); })
        , api(tokens, {baseUrl})
        , auth(api, tokens)
        , users(api)
        , plans(api)
        , orders(api)
        , state(services())
    {
    }

    // Called while state is being initialised, so what it points to must already exist. The
    // pointers lead into this Client, which therefore has to stay where it is.
    AppServices services()
    {
        AppServices services;
        services.authRepository = &auth;
        services.userRepository = &users;
        services.planRepository = &plans;
        services.orderRepository = &orders;
        services.tokenStore = &tokens;
        return services;
    }

    void signIn(const QString &email = kDemoEmail, const QString &password = kDemoPassword)
    {
        runSync(auth.login(email, password, false));
    }

    // Declaration order is construction order: tokens before api, both before the repositories,
    // state last. Destruction runs the other way, so state goes before what it points to.
    TokenStore tokens;
    ApiClient api;
    AuthRepository auth;
    UserRepository users;
    PlanRepository plans;
    CountingOrders orders;
    TestAppState state;
};

} // namespace CommerceFixture
