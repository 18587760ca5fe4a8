#include "theme/app_colors.h"

#include <array>

namespace {

struct LoadClass
{
    const char16_t *prefix;
    quint32 text;
    quint32 fill;
};

constexpr std::array<LoadClass, 5> kLoadClasses = {{
    {u"负载最低", 0xFF166534, 0x1A166534},
    {u"低负载", 0xFF166534, 0x1A166534},
    {u"中负载", 0xFFB9730A, 0x1FFF9F0A},
    {u"高负载", 0xFFD32F25, 0x1FFF453A},
    {u"最高负载", 0xFFD32F25, 0x1FFF453A},
}};
constexpr LoadClass kUnknownLoad{u"", 0xFF8E8E93, 0x148E8E93};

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

QColor latencyColor(std::optional<int> ms)
{
    if (!ms || *ms < 0)
        return QColor::fromRgba(0xFF8E8E93);
    if (*ms <= 200)
        return QColor::fromRgba(0xFF166534);
    if (*ms <= 300)
        return QColor::fromRgba(0xFFFF9F0A);
    return QColor::fromRgba(0xFFFF453A);
}

QColor loadColor(const QString &label)
{
    return QColor::fromRgba(classify(label).text);
}

QColor loadBgColor(const QString &label)
{
    return QColor::fromRgba(classify(label).fill);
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
