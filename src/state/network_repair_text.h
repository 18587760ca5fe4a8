#pragma once

#include <QString>
#include <QStringList>

// The one sentence 修复网络 ends with: what was found and removed ("filter",
// "dns", "core"), or that nothing was left.
namespace NetworkRepairText {

QString sentence(const QStringList &removed);

} // namespace NetworkRepairText
