#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ServerNode;

// The desktop dashboard's pure rules: which nodes show, the region options,
// the map height and the layout for a width.
namespace DashboardRules {

inline const QString kAllRegions = QStringLiteral("全部节点");

enum class ShellLayout { compactShell, compactSidebar, fullSidebar };

// Below 720 the compact (phone-like) shell, below 960 the icon sidebar, else the full sidebar.
ShellLayout shellLayout(double width);
// The control panel sits beside the node selector from 980 up.
bool controlsSideBySide(double width);
// The available height minus 440, kept within 180…300.
double mapHeight(double availableHeight);

// Nodes matching the region filter and the search text (name, host or region,
// any letter case), by latency with unmeasured nodes last, then by name.
std::vector<std::shared_ptr<ServerNode>> visibleNodes(const std::vector<std::shared_ptr<ServerNode>> &nodes,
                                                      const QString &query, const QString &region);
// "全部节点" first, then the chosen region and the regions of `visible`, sorted, without blanks.
QStringList regionOptions(const std::vector<std::shared_ptr<ServerNode>> &visible, const QString &regionFilter);

// Latency used for ordering: unmeasured nodes count as 2^30 ms.
int sortLatency(const ServerNode &node);
bool matches(const ServerNode &node, const QString &normalizedQuery, const QString &region);

} // namespace DashboardRules
