/*
 * Builds the closing sentence from the tags of what was removed. The parts follow a fixed order
 * whatever the input order, and repeated or unknown tags add nothing.
 */
#include "state/network_repair_text.h"

namespace NetworkRepairText {

QString sentence(const QStringList &removed)
{
    QStringList parts;
    if (removed.contains(QStringLiteral("filter")))
        parts << QStringLiteral("防火墙规则（nftables 表 inet veyravpn）");
    if (removed.contains(QStringLiteral("dns")))
        parts << QStringLiteral("隧道网卡上的 DNS 设置");
    if (removed.contains(QStringLiteral("core")))
        parts << QStringLiteral("未退出的 Orlivo-Core 进程");
    if (parts.isEmpty())
        return QStringLiteral("未发现 VeyraVPN 遗留的网络设置，网络无需修复。");
    QString list = parts.first();
    // Only the last part is joined with 和, so three parts read A、B和C.
    for (int i = 1; i < parts.size(); ++i)
        list += (i == parts.size() - 1 ? QStringLiteral("和") : QStringLiteral("、")) + parts.at(i);
    return QStringLiteral("已找到并清除 VeyraVPN 遗留的") + list + QStringLiteral("。");
}

} // namespace NetworkRepairText
