#pragma once

#include "platform/secret_sealer.h"

#include <QString>

#include <optional>

// The stored form of a state file value: "" for the empty text, otherwise
// "dpapi:" followed by the Base64 of the sealed UTF-8 bytes. The prefix keeps
// its Windows name on every platform, so the file format is the same everywhere.
class DataProtection
{
public:
    static constexpr QLatin1StringView prefix{"dpapi:"};

    explicit DataProtection(QString stateFolder);

    // Whether non-empty values can be protected right now.
    bool available();
    // The stored form, or nothing when the value cannot be protected.
    std::optional<QString> protect(const QString &text);
    // Values without the prefix come back unchanged; a protected value that
    // cannot be opened (another user or machine, damage) gives nothing.
    std::optional<QString> unprotect(const QString &stored);

private:
    SecretSealer m_sealer;
};
