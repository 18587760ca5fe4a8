// The state file, read through the store itself: the bytes are written to a
// private file and one value is read (which reads and opens every entry). A
// fixed key is placed beside the file so that seeds can hold sealed values.
#include "fuzz_support.h"
#include "storage/windows_file_key_value_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// The key the seeds were sealed with: 32 bytes of 0x5a.
constexpr int kKeyBytes = 32;
constexpr char kKeyByte = 0x5a;

std::unique_ptr<QTemporaryDir> folder;
QString stateFile;

bool writeBytes(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
           && file.setPermissions(permissions);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    // Memory-backed where available: every run writes the file.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/veyra-fuzz-state-XXXXXX"));
    if (!folder->isValid())
        qFatal("cannot create a private folder for the state file");
    stateFile = folder->filePath(QStringLiteral("state.json"));
    if (!writeBytes(folder->filePath(QStringLiteral("state.key")), QByteArray(kKeyBytes, kKeyByte),
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        qFatal("cannot write the state key");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!writeBytes(stateFile, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        __builtin_trap();

    WindowsFileKeyValueStore store(stateFile);
    (void)QCoro::waitFor(store.read(QStringLiteral("auth_data")));
    return 0;
}
