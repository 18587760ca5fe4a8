/*
 * Turns a latency or a load badge text into a fixed colour for light or dark. A latency runs
 * through thresholds at 200 and 300, while a label is matched by its beginning to a table row,
 * from which the load functions take one column. The text variants hand a dark request to the
 * plain functions and swap in deeper shades only for light. The tables are constants, so the
 * functions can be called in any order.
 */
#include "theme/app_colors.h"

#include <array>

namespace {

// The dark shades keep each colour's hue at a lightness that reads on the
// dark cards and on a selected row's tint over them.
constexpr quint32 kGreen = 0xFF166534, kGreenDark = 0xFF7BEBA5;
constexpr quint32 kOrange = 0xFFFF9F0A, kRed = 0xFFFF453A, kGrey = 0xFF8E8E93;
constexpr quint32 kOrangeDark = 0xFFFFC266, kRedDark = 0xFFFFB0AA, kGreyDark = 0xFFBDBDC6;
// Light text shades of orange, red and grey that read on white and on a selected row.
constexpr quint32 kOrangeText = 0xFF8A5100, kRedText = 0xFFB3261E, kGreyText = 0xFF5F5F64;

// The first colour pair serves light, the second dark. Fills are translucent and tint what lies
// under them: alpha 0x1A is 26 of 255, about 10 %.
struct LoadClass
{
    const char16_t *prefix;
    quint32 text;
    quint32 fill;
    quint32 darkText;
    quint32 darkFill;
};

// The first matching row wins. No prefix here begins with another one, so the order is free; a new
// prefix that extends an existing one must stand before it.
constexpr std::array<LoadClass, 5> kLoadClasses = {{
    {u"负载最低", kGreen, 0x1A166534, kGreenDark, 0x2657DB89},
    {u"低负载", kGreen, 0x1A166534, kGreenDark, 0x2657DB89},
    {u"中负载", 0xFFB9730A, 0x1FFF9F0A, kOrangeDark, 0x26F3A125},
    {u"高负载", 0xFFD32F25, 0x1FFF453A, kRedDark, 0x26E8837D},
    {u"最高负载", 0xFFD32F25, 0x1FFF453A, kRedDark, 0x26E8837D},
}};
constexpr LoadClass kUnknownLoad{u"", kGrey, 0x148E8E93, kGreyDark, 0x108E8E93};

// The reference points to a constant, so it stays valid. "中负载 62%" gets the third row; a label
// with a leading space matches no row and turns grey.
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
    const bool dark = brightness == Brightness::dark;
    // Must come before the thresholds, or -1 would count as a fast green value. Both limits are
    // inclusive: 200 is green, 201 and 300 are orange, 301 is red.
    if (!ms || *ms < 0)
        return QColor::fromRgba(dark ? kGreyDark : kGrey);
    if (*ms <= 200)
        return QColor::fromRgba(dark ? kGreenDark : kGreen);
    if (*ms <= 300)
        return QColor::fromRgba(dark ? kOrangeDark : kOrange);
    return QColor::fromRgba(dark ? kRedDark : kRed);
}

QColor latencyTextColor(std::optional<int> ms, Brightness brightness)
{
    if (brightness == Brightness::dark)
        return latencyColor(ms, brightness);
    if (!ms || *ms < 0)
        return QColor::fromRgba(kGreyText);
    if (*ms <= 200)
        return QColor::fromRgba(kGreen);
    return QColor::fromRgba(*ms <= 300 ? kOrangeText : kRedText);
}

QColor loadTextColor(const QString &label, Brightness brightness)
{
    if (brightness == Brightness::dark)
        return loadColor(label, brightness);
    const quint32 text = classify(label).text;
    // These literals repeat the light text values in kLoadClasses. Changing a shade there without
    // changing it here lets the paler colour through as text. "高负载 80%" yields 0xFFD32F25 and so
    // becomes kRedText.
    if (text == 0xFFB9730A)
        return QColor::fromRgba(kOrangeText);
    if (text == 0xFFD32F25)
        return QColor::fromRgba(kRedText);
    if (text == kGrey)
        return QColor::fromRgba(kGreyText);
    return QColor::fromRgba(text);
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

QColor successText(Brightness brightness)
{
    return QColor::fromRgba(brightness == Brightness::dark ? kGreenDark : kGreen);
}

QColor warningText(Brightness brightness)
{
    return QColor::fromRgba(brightness == Brightness::dark ? kOrangeDark : kOrangeText);
}

QColor neutralText(Brightness brightness)
{
    return QColor::fromRgba(brightness == Brightness::dark ? kGreyDark : kGreyText);
}

} // namespace AppColors

namespace AppShadows {

GlowShadow glow(const QColor &color)
{
    QColor shadow = color;
    // Replaces the alpha instead of scaling it, so a half-transparent colour also ends at 0.28.
    shadow.setAlphaF(0.28f);
    return {shadow, 10, 24};
}

} // namespace AppShadows
