/*
 * Decides which nodes the dashboard lists and how its layout reacts to size, with free functions
 * that keep no state. visibleNodes normalizes the query once, filters with matches and orders by
 * sortLatency. regionOptions derives the filter choices from the rows it is given.
 */
#include "screens/windows/dashboard_rules.h"

#include "models/server_node.h"

#include <QSet>
#include <algorithm>

namespace DashboardRules {

ShellLayout shellLayout(double width)
{
    if (width < 720)
        return ShellLayout::compactShell;
    return width < 960 ? ShellLayout::compactSidebar : ShellLayout::fullSidebar;
}

bool controlsSideBySide(double width)
{
    return width >= 980;
}

double mapHeight(double availableHeight)
{
    // A height of 700 gives 260; 500 would give 60 and is raised to 180; 900 would give 460 and is
    // lowered to 300.
    return std::clamp(availableHeight - 440, 180.0, 300.0);
}

int sortLatency(const ServerNode &node)
{
    return node.latencyMs ? *node.latencyMs : (1 << 30);
}

bool matches(const ServerNode &node, const QString &normalizedQuery, const QString &region)
{
    // The region is compared exactly, letter case included; only the query ignores case.
    if (region != kAllRegions && node.region != region)
        return false;
    if (normalizedQuery.isEmpty())
        return true;
    // The query must arrive trimmed and in lower case, since an upper-case letter in it could not
    // match the lowered texts.
    return node.name.toLower().contains(normalizedQuery) || node.host.toLower().contains(normalizedQuery)
        || node.region.toLower().contains(normalizedQuery);
}

std::vector<std::shared_ptr<ServerNode>> visibleNodes(const std::vector<std::shared_ptr<ServerNode>> &nodes,
                                                      const QString &query, const QString &region)
{
    const QString q = query.trimmed().toLower();
    std::vector<std::shared_ptr<ServerNode>> visible;
    std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(visible),
                 [&](const std::shared_ptr<ServerNode> &node) { return matches(*node, q, region); });
    std::stable_sort(visible.begin(), visible.end(), [](const auto &a, const auto &b) {
        const int la = sortLatency(*a);
        const int lb = sortLatency(*b);
        return la != lb ? la < lb : a->name < b->name;
    });
    return visible;
}

QStringList regionOptions(const std::vector<std::shared_ptr<ServerNode>> &visible, const QString &regionFilter)
{
    // Starting from the filter keeps the chosen region on offer even when no visible node belongs
    // to it.
    QSet<QString> regions{regionFilter};
    for (const auto &node : visible)
        regions.insert(node->region);
    regions.remove(QString());
    // Taken out before sorting and put back in front, so it appears once and ahead of the sorted
    // names.
    regions.remove(kAllRegions);
    QStringList options(regions.begin(), regions.end());
    std::sort(options.begin(), options.end());
    options.prepend(kAllRegions);
    return options;
}

} // namespace DashboardRules
