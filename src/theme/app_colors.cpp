#include "theme/app_colors.h"

#include <array>

namespace {

// The dark shades keep each colour's hue at a lightness that reads on the dark cards.
constexpr quint32 kGreen = 0xFF166534, kGreenDark = 0xFF57DB89;
constexpr quint32 kOrange = 0xFFFF9F0A, kRed = 0xFFFF453A, kGrey = 0xFF8E8E93;

struct LoadClass
{
    const char16_t *prefix;
    quint32 text;
    quint32 fill;
    quint32 darkText;
    quint32 darkFill;
};

constexpr std::array<LoadClass, 5> kLoadClasses = {{
    {u"负载最低", kGreen, 0x1A166534, kGreenDark, 0x2657DB89},
    {u"低负载", kGreen, 0x1A166534, kGreenDark, 0x2657DB89},
    {u"中负载", 0xFFB9730A, 0x1FFF9F0A, 0xFFF3A125, 0x26F3A125},
    {u"高负载", 0xFFD32F25, 0x1FFF453A, 0xFFE8837D, 0x26E8837D},
    {u"最高负载", 0xFFD32F25, 0x1FFF453A, 0xFFE8837D, 0x26E8837D},
}};
constexpr LoadClass kUnknownLoad{u"", kGrey, 0x148E8E93, kGrey, 0x108E8E93};

const LoadClass &classify(const QString &label)
{
    for (const LoadClass &entry : kLoadClasses) {
        if (label.startsWith(QStringView(entry.prefix)))
            return entry;
    }
    return kUnknownLoad;
}

} // namespace

namespace AppColors {

QColor latencyColor(std::optional<int> ms, Brightness brightness)
{
    // Orange, red and grey already read on the dark cards.
    if (!ms || *ms < 0)
        return QColor::fromRgba(kGrey);
    if (*ms <= 200)
        return QColor::fromRgba(brightness == Brightness::dark ? kGreenDark : kGreen);
    if (*ms <= 300)
        return QColor::fromRgba(kOrange);
    return QColor::fromRgba(kRed);
}

QColor loadColor(const QString &label, Brightness brightness)
{
    const LoadClass &entry = classify(label);
    return QColor::fromRgba(brightness == Brightness::dark ? entry.darkText : entry.text);
}

QColor loadBgColor(const QString &label, Brightness brightness)
{
    const LoadClass &entry = classify(label);
    return QColor::fromRgba(brightness == Brightness::dark ? entry.darkFill : entry.fill);
}

} // namespace AppColors

namespace AppShadows {

GlowShadow glow(const QColor &color)
{
    QColor shadow = color;
    shadow.setAlphaF(0.28f);
    return {shadow, 10, 24};
}

} // namespace AppShadows
