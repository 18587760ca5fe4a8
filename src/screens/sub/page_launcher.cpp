/*
 * Tracks one opened page by its stack depth and route, and calls back when that place in the
 * router's stack no longer holds it. open records the place, handleStackChanged checks it on each
 * stack change, and closeTop passes a result through a file-wide slot that is filled only while
 * the pop runs.
 */
#include "screens/sub/page_launcher.h"

#include "app/router.h"

namespace {

// The result handed over by closeTop while its pop is being announced.
struct PendingResult
{
    QPointer<Router> router;
    int depth = 0;
    QVariant value;
};
PendingResult s_pending;

} // namespace

PageLauncher::PageLauncher(QObject *parent)
    : QObject(parent)
{
    setRouter(Router::current());
}

void PageLauncher::setRouter(Router *router)
{
    if (m_router)
        disconnect(m_router, nullptr, this, nullptr);
    m_router = router;
    // Depth 0 makes handleStackChanged ignore everything, so a page opened on the previous router
    // is no longer reported.
    m_depth = 0;
    if (m_router)
        connect(m_router, &Router::stackChanged, this, &PageLauncher::handleStackChanged);
}

bool PageLauncher::open(const QString &route, const QVariantMap &properties,
                        std::function<void(const QVariant &)> onClosed)
{
    if (!m_router)
        return false;
    m_depth = 0; // the push below must not count as a close
    const QStringList before = m_router->stack();
    if (!m_router->push(route, properties))
        return false;
    m_route = route;
    m_openerRoute = before.isEmpty() ? QString() : before.constLast();
    // With a stack of two pages the opened one is third: m_depth is 3, its index 2 and its
    // opener's index 1.
    m_depth = int(before.size()) + 1;
    m_onClosed = std::move(onClosed);
    return true;
}

bool PageLauncher::closeTop(Router *router, const QVariant &result)
{
    if (!router)
        return false;
    // The depth is taken before the pop, so it equals m_depth of the launcher that opened the top
    // page. The slot is emptied right after, so a later plain back finds no result.
    s_pending = {router, int(router->stack().size()), result};
    const bool popped = router->pop();
    s_pending = {};
    return popped;
}

void PageLauncher::handleStackChanged()
{
    if (m_depth == 0 || !m_router)
        return;
    const QStringList stack = m_router->stack();
    const bool stillOpen = stack.size() >= m_depth && stack.at(m_depth - 1) == m_route;
    if (stillOpen)
        return;
    const int openerIndex = m_depth - 2;
    // For m_depth 3, a stack cut to two pages with the opener on top is reported, and so is
    // another page put in third place. An emptied stack or one grown to four is not. A page opened
    // on an empty stack has no opener to check.
    const bool openerStays = openerIndex < 0
        || (stack.size() > openerIndex && stack.at(openerIndex) == m_openerRoute && stack.size() <= m_depth);
    QVariant result;
    if (s_pending.router == m_router && s_pending.depth == m_depth)
        result = s_pending.value;
    m_depth = 0;
    // State is reset before the call because the callback may open another page through this
    // launcher, which sets the depth and callback anew.
    auto onClosed = std::move(m_onClosed);
    m_onClosed = nullptr;
    if (openerStays && onClosed)
        onClosed(result);
}
