/*
 * Implements SecretSealer by passing bytes to WindowsDpapi and back, converting between QByteArray
 * and its byte vector on the way. A native failure comes out as an empty optional from seal() and
 * open().
 */
#include "platform/secret_sealer.h"

#include "windows_dpapi.h"

// On Windows secrets are bound to the user account by DPAPI; the state folder
// plays no part.

namespace {

WindowsDpapi::Bytes _bytes(const QByteArray &data)
{
    // Each char converts modulo 256, so a byte held as -1 arrives as 255.
    return WindowsDpapi::Bytes(data.cbegin(), data.cend());
}

QByteArray _byteArray(const WindowsDpapi::Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace

// Holds nothing, but the unique_ptr in the header needs a complete type wherever it is created or
// destroyed.
struct SecretSealer::State
{
};

SecretSealer::SecretSealer(QString)
    : d(std::make_unique<State>())
{
}

SecretSealer::~SecretSealer() = default;

bool SecretSealer::canSeal()
{
    return WindowsDpapi::_available();
}

std::optional<QByteArray> SecretSealer::seal(const QByteArray &plain)
{
    const auto sealed = WindowsDpapi::protect(_bytes(plain));
    if (!sealed)
        return std::nullopt;
    return _byteArray(*sealed);
}

std::optional<QByteArray> SecretSealer::open(const QByteArray &sealed)
{
    const auto plain = WindowsDpapi::unprotect(_bytes(sealed));
    if (!plain)
        return std::nullopt;
    return _byteArray(*plain);
}
