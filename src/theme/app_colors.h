#pragma once

#include "theme/app_palette.h"

#include <QColor>
#include <QString>
#include <optional>

// Fixed semantic colours: they encode latency and load and do not follow the
// theme. The dark variants use lighter shades of the same hues, so that each
// level still reads (4.5:1) on the dark cards.
namespace AppColors {

QColor latencyColor(std::optional<int> ms, Brightness brightness = Brightness::light);
// `label` is a node's load badge text, such as "中负载 62%".
QColor loadColor(const QString &label, Brightness brightness = Brightness::light);
QColor loadBgColor(const QString &label, Brightness brightness = Brightness::light);

// The same classes as text (and bars) on cards, selected rows and badges: the
// light variant's orange, red and grey are too pale there (2.1 to 3.8:1), so
// text takes deeper shades of the same hues; the dark variant is unchanged.
QColor latencyTextColor(std::optional<int> ms, Brightness brightness = Brightness::light);
QColor loadTextColor(const QString &label, Brightness brightness = Brightness::light);

// States as text and badges (paid, waiting, closed): the same readable shades.
QColor successText(Brightness brightness);
QColor warningText(Brightness brightness);
QColor neutralText(Brightness brightness);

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
