#include "platform/secret_sealer.h"

#include "platform/private_files.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Secrets are sealed with libsodium's secretbox (XSalsa20-Poly1305) under a
// random per-user key kept in "state.key" beside the state file, mode 0600.
// Sealed form: the 24-byte nonce followed by the box.

namespace {

using _Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool _sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<_Key> _readKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(crypto_secretbox_KEYBYTES + 1);
    if (bytes.size() != crypto_secretbox_KEYBYTES)
        return std::nullopt; // damaged or still being written: never replaced here
    _Key key;
    std::copy(bytes.cbegin(), bytes.cend(), key.begin());
    return key;
}

// Creates the key file exclusively, so two processes starting together never
// overwrite each other's key; the loser reads the winner's.
std::optional<_Key> _createKey(const QString &folder, const QString &path)
{
    if (!PrivateFiles::createFolder(folder))
        return std::nullopt;

    const QByteArray nativePath = QFile::encodeName(path);
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return errno == EEXIST ? _readKey(path) : std::nullopt;

    _Key key;
    randombytes_buf(key.data(), key.size());
    size_t written = 0;
    while (written < key.size()) {
        const ssize_t n = ::write(fd, key.data() + written, key.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
    const bool stored = written == key.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!stored) {
        ::unlink(nativePath.constData());
        sodium_memzero(key.data(), key.size());
        return std::nullopt;
    }
    return key;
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

    bool loadKey(bool createWhenMissing)
    {
        if (key)
            return true;
        if (!_sodiumReady())
            return false;
        const QString path = folder + QStringLiteral("/state.key");
        if (QFileInfo::exists(path))
            key = _readKey(path);
        else if (createWhenMissing)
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
