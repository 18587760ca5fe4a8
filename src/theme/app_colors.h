#pragma once

#include <QColor>
#include <QString>
#include <optional>

// Fixed semantic colours: they encode latency and load and do not follow the theme.
namespace AppColors {

QColor latencyColor(std::optional<int> ms);
// `label` is a node's load badge text, such as "中负载 62%".
QColor loadColor(const QString &label);
QColor loadBgColor(const QString &label);

} // namespace AppColors

// The glow shadow under emphasised elements: colour at 28 % opacity, 10 down, blur 24.
struct GlowShadow
{
    QColor color;
    double offsetY = 10;
    double blurRadius = 24;
};

namespace AppShadows {
GlowShadow glow(const QColor &color);
}
