#include "app/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace {
QString s_iconFamily;
}

namespace Fonts {

void install()
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/qt/qml/Veyra/assets/fonts/MaterialIcons-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    s_iconFamily = families.isEmpty() ? QString() : families.constFirst();

    // Prefer a family that covers Chinese; fontconfig would find one anyway, but
    // picking it up front keeps Latin and Chinese glyphs in one consistent face.
    static const QStringList cjkFamilies = {
        QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Source Han Sans SC"),
    };
    const QStringList installed = QFontDatabase::families();
    for (const QString &family : cjkFamilies) {
        if (installed.contains(family)) {
            QFont font(family);
            font.setPixelSize(14);
            QGuiApplication::setFont(font);
            break;
        }
    }
}

QString iconFamily()
{
    return s_iconFamily;
}

} // namespace Fonts
