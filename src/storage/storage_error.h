#pragma once

#include <stdexcept>
#include <string>

// A failure of the local store. Callers that degrade gracefully (credentials,
// theme) tell file-system and platform (data protection) failures apart from
// programming errors by the kind.
class StorageError : public std::runtime_error
{
public:
    enum class Kind { fileSystem, platform };

    StorageError(Kind kind, const std::string &what) : std::runtime_error(what), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
