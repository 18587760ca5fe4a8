#pragma once

#include <QString>
#include <QStringList>

// The panel names a node only by its display name; country and region are
// inferred from that name with a fixed keyword table.
namespace NodeInference {

inline const QString kUnknownIso = QStringLiteral("XX");
inline const QString kOtherRegion = QStringLiteral("其他");

// Regions in display order, for sorting and the filter chips.
const QStringList &regionOrder();

// The ISO 3166 alpha-2 code of the first matching rule, or "XX".
QString isoFromName(const QString &name);

// The region label of the first matching rule, or "其他".
QString regionFromName(const QString &name);

// Position of the region in regionOrder(); 5 for any other label.
int regionSortIndex(const QString &region);

} // namespace NodeInference
