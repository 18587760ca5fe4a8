#pragma once

#include <QString>

#include <memory>
#include <optional>

// Starting the client with the user's desktop session, hidden in the tray:
// an XDG autostart entry on Linux, the user's Run key on Windows. Only the
// profile page's switch writes or removes it.
class AutostartEntry
{
public:
    // The command line flag the entry launches the client with.
    static inline const QString kHiddenFlag = QStringLiteral("--hidden");

    virtual ~AutostartEntry() = default;
    // Writes (on) or removes (off) the entry; the reason when that failed.
    virtual std::optional<QString> apply(bool on) = 0;
    virtual bool exists() const = 0;
};

// The platform's entry for this executable.
std::unique_ptr<AutostartEntry> createAutostartEntry();

#if !defined(_WIN32)
namespace XdgAutostart {

// `$XDG_CONFIG_HOME/autostart/com.orlivo.VeyraVPN.desktop` (~/.config by default).
QString entryPath();
// The desktop entry that starts `executable` hidden; none for a path that
// cannot be written into an Exec line (a line break in it).
std::optional<QByteArray> entryText(const QString &executable);

} // namespace XdgAutostart
#endif
