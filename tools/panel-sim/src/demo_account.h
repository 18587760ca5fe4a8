#pragma once

#include <QString>

class AccountStore;

// The ready-made account for demos. A development fixture: the defaults are
// public and documented, never use them for anything real.
struct DemoAccount
{
    QString email = QStringLiteral("demo@veyra.example");
    QString password = QStringLiteral("veyra-demo-2026");
    // Give the account an order waiting for payment unless it has one.
    bool pendingOrder = false;
};

// Creates the demo account with a plan, usage, history and invite data when it
// does not exist yet; an existing one (from the state file) keeps its data and
// only gets the given password back, so that the documented login always works.
// With `pendingOrder`, either way the account ends up with an unpaid order.
void ensureDemoAccount(AccountStore &store, const DemoAccount &demo);
