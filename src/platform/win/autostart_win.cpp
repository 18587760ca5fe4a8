/*
 * Makes the program start at logon by keeping one string value under the current user's Run key.
 * createAutostartEntry() hands out the entry; its apply() writes or deletes the value and exists()
 * looks it up afresh. The object keeps no state, so the registry is the only record of the
 * setting.
 */
#include "platform/autostart.h"

#include <QCoreApplication>
#include <QDir>

#include <windows.h>

namespace {

const wchar_t *const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t *const kValueName = L"VeyraVPN";

// The user's Run key (no administrator right needed): "<exe>" --hidden.
class RunKeyAutostartEntry : public AutostartEntry
{
public:
    std::optional<QString> apply(bool on) override
    {
        HKEY key = nullptr;
        LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS)
            return QStringLiteral("无法打开注册表启动项（错误 %1）").arg(long(status));
        if (on) {
            // The quotes keep a path with spaces, such as one under "Program Files", a single
            // argument with the flag after it.
            const QString command = u'"' + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) + QStringLiteral("\" ")
                + AutostartEntry::kHiddenFlag;
            const std::wstring value = command.toStdWString();
            // The size is in bytes and includes the terminating null: a command of 10 characters
            // is passed as 22 bytes.
            status = RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                                    DWORD((value.size() + 1) * sizeof(wchar_t)));
        } else {
            status = RegDeleteValueW(key, kValueName);
            // A value that is already absent is what switching off wants, so switching off twice
            // succeeds.
            if (status == ERROR_FILE_NOT_FOUND)
                status = ERROR_SUCCESS;
        }
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return QStringLiteral("无法写入注册表启动项（错误 %1）").arg(long(status));
        return std::nullopt;
    }

    bool exists() const override
    {
        return RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_REG_SZ, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }
};

} // namespace

std::unique_ptr<AutostartEntry> createAutostartEntry()
{
    return std::make_unique<RunKeyAutostartEntry>();
}
