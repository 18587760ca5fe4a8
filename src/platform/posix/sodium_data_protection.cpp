#include "platform/secret_sealer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Secrets are sealed with libsodium's secretbox (XSalsa20-Poly1305) under a
// random per-user key kept in "state.key" beside the state file, mode 0600.
// Sealed form: the 24-byte nonce followed by the box.
//
// The key file appears whole or not at all: it is written to a private
// temporary, synced, and linked into place, so a crash while it is made never
// leaves a short key that would lock the user out. It is only made (or
// replaced when damaged) by the store's write cycle, which holds the folder.

namespace {

using _Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

const QString _kKeyName = QStringLiteral("state.key");
// Where a damaged key is moved; what it sealed cannot be opened any more.
const QString _kDamagedKeyName = QStringLiteral("state.key.damaged");

bool _sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

enum class _KeyFile { found, missing, damaged, unreadable };

struct _ReadKey
{
    _KeyFile state = _KeyFile::unreadable;
    _Key key{};
};

// Never follows a link, and takes only a regular file of exactly the key's size.
_ReadKey _readKey(const QString &path)
{
    _ReadKey result;
    int fd = -1;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.state = errno == ENOENT ? _KeyFile::missing : errno == ELOOP ? _KeyFile::damaged : _KeyFile::unreadable;
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return result;
    }
    if (!S_ISREG(info.st_mode) || info.st_size != off_t(crypto_secretbox_KEYBYTES)) {
        ::close(fd);
        result.state = _KeyFile::damaged;
        return result;
    }
    std::array<unsigned char, crypto_secretbox_KEYBYTES + 1> bytes{};
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            sodium_memzero(bytes.data(), bytes.size());
            return result;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    if (got == crypto_secretbox_KEYBYTES) {
        std::copy_n(bytes.cbegin(), result.key.size(), result.key.begin());
        result.state = _KeyFile::found;
    } else {
        result.state = _KeyFile::damaged;
    }
    sodium_memzero(bytes.data(), bytes.size());
    return result;
}

bool _writeAll(int fd, const unsigned char *data, size_t size)
{
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += size_t(n);
    }
    return true;
}

bool _syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    ::close(fd);
    return synced;
}

// A creation killed before its link or its clean-up leaves "state.key.XXXXXX".
// Called while holding the folder, when no other creation can be under way.
void _removeLeftoverKeyTemporaries(const QString &folder)
{
    static const QRegularExpression leftover(QStringLiteral("^state\\.key\\.[A-Za-z0-9]{6}$"));
    QDir dir(folder);
    const QStringList names = dir.entryList({_kKeyName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (leftover.match(name).hasMatch())
            dir.remove(name);
    }
}

// A new key, written whole beside the key file and linked into place. When
// another process linked its key first, that key is taken.
std::optional<_Key> _createKey(const QString &folder, const QString &path)
{
    QByteArray temporary = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    // mkstemp creates the file with mode 0600.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;

    _Key key;
    randombytes_buf(key.data(), key.size());
    const bool stored = _writeAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    std::optional<_Key> result;
    if (stored) {
        if (::link(temporary.constData(), QFile::encodeName(path).constData()) == 0) {
            result = key;
        } else if (errno == EEXIST) {
            const _ReadKey theirs = _readKey(path);
            if (theirs.state == _KeyFile::found)
                result = theirs.key;
        }
    }
    ::unlink(temporary.constData());
    sodium_memzero(key.data(), key.size());
    if (result && !_syncFolder(folder)) {
        sodium_memzero(result->data(), result->size());
        return std::nullopt;
    }
    return result;
}

} // namespace

struct SecretSealer::State
{
    QString folder;
    std::optional<_Key> key;

    ~State()
    {
        if (key)
            sodium_memzero(key->data(), key->size());
    }

    // `prepare`: make the key when it is missing and replace a damaged one
    // (only while the folder is held).
    bool loadKey(bool prepare)
    {
        if (key)
            return true;
        if (!_sodiumReady())
            return false;
        const QString path = folder + QLatin1Char('/') + _kKeyName;
        if (prepare)
            _removeLeftoverKeyTemporaries(folder);
        _ReadKey found = _readKey(path);
        if (found.state == _KeyFile::found) {
            key = found.key;
            sodium_memzero(found.key.data(), found.key.size());
            return true;
        }
        if (!prepare || found.state == _KeyFile::unreadable)
            return false;
        if (found.state == _KeyFile::damaged) {
            // Kept for a look, out of the way of a new key: the values it
            // sealed read as absent and the user signs in again.
            const QString aside = folder + QLatin1Char('/') + _kDamagedKeyName;
            if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
                return false;
        }
        key = _createKey(folder, path);
        return key.has_value();
    }
};

SecretSealer::SecretSealer(QString stateFolder)
    : d(std::make_unique<State>())
{
    d->folder = std::move(stateFolder);
}

SecretSealer::~SecretSealer() = default;

bool SecretSealer::canSeal()
{
    return d->loadKey(true);
}

std::optional<QByteArray> SecretSealer::seal(const QByteArray &plain)
{
    if (!d->loadKey(true))
        return std::nullopt;
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
                          size_t(plain.size()), out, d->key->data());
    return sealed;
}

std::optional<QByteArray> SecretSealer::open(const QByteArray &sealed)
{
    if (sealed.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) || !d->loadKey(false))
        return std::nullopt;
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.constData());
    QByteArray plain(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), in + crypto_secretbox_NONCEBYTES,
                                   size_t(sealed.size()) - crypto_secretbox_NONCEBYTES, in, d->key->data()) != 0)
        return std::nullopt;
    return plain;
}
