#include "platform/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// A path as one argument of an Exec line (Desktop Entry Specification):
// quoted when it holds a reserved character, with ", `, $ and \ escaped inside
// the quotes; then, as any string value, every backslash doubled and % doubled
// (a field code otherwise).
QString _execArgument(const QString &path)
{
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (const QChar c : path)
        quote = quote || reserved.contains(c);
    QString argument = path;
    if (quote) {
        QString escaped;
        for (const QChar c : path) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                escaped += u'\\';
            escaped += c;
        }
        argument = u'"' + escaped + u'"';
    }
    argument.replace(u'\\', QStringLiteral("\\\\"));
    argument.replace(u'%', QStringLiteral("%%"));
    return argument;
}

class XdgAutostartEntry : public AutostartEntry
{
public:
    std::optional<QString> apply(bool on) override
    {
        const QString path = XdgAutostart::entryPath();
        if (!on) {
            if (QFile::exists(path) && !QFile::remove(path))
                return QStringLiteral("无法删除自启动项 %1").arg(path);
            return std::nullopt;
        }
        const std::optional<QByteArray> text = XdgAutostart::entryText(QCoreApplication::applicationFilePath());
        if (!text)
            return QStringLiteral("程序路径无法写入自启动项");
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return QStringLiteral("无法创建文件夹 %1").arg(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*text) != text->size() || !file.commit())
            return QStringLiteral("无法写入自启动项 %1：%2").arg(path, file.errorString());
        return std::nullopt;
    }

    bool exists() const override { return QFile::exists(XdgAutostart::entryPath()); }
};

} // namespace

namespace XdgAutostart {

QString entryPath()
{
    // GenericConfigLocation follows $XDG_CONFIG_HOME, else ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/com.orlivo.VeyraVPN.desktop");
}

std::optional<QByteArray> entryText(const QString &executable)
{
    if (executable.isEmpty() || executable.contains(u'\n') || executable.contains(u'\r'))
        return std::nullopt;
    QString text = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=VeyraVPN\n"
        "Comment=Start VeyraVPN in the tray when you sign in\n"
        "Comment[zh_CN]=登录桌面时在托盘中启动 VeyraVPN\n"
        "Exec=%1 %2\n"
        "Icon=com.orlivo.VeyraVPN\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n"
        // KDE: after the panel, so that its tray is there to hold the icon.
        "X-KDE-autostart-after=panel\n")
                       .arg(_execArgument(executable), AutostartEntry::kHiddenFlag);
    return text.toUtf8();
}

} // namespace XdgAutostart

std::unique_ptr<AutostartEntry> createAutostartEntry()
{
    return std::make_unique<XdgAutostartEntry>();
}
