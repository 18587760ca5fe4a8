#pragma once

// Plain C++ with standard types only, so that it can be built and tried on its
// own with a Windows cross compiler.

#include <cstdint>
#include <optional>
#include <vector>

// The Windows Data Protection API: bytes sealed here can be opened only by the
// same Windows user on the same machine. The entry points of crypt32.dll and
// kernel32.dll are resolved once, on first use, and a failed resolution stays
// failed for the life of the process.
class WindowsDpapi
{
public:
    using Bytes = std::vector<std::uint8_t>;

    // CryptProtectData of the bytes; nothing when unavailable or on failure.
    static std::optional<Bytes> protect(const Bytes &plain);
    // CryptUnprotectData of the bytes; nothing when unavailable or on failure.
    static std::optional<Bytes> unprotect(const Bytes &sealed);

    // Whether the three native entry points were resolved.
    static bool _available();

    enum class _Function { protect, unprotect };
    // One native call with flags 1 (CRYPTPROTECT_UI_FORBIDDEN: never a dialog),
    // no description, no entropy and no prompt.
    static std::optional<Bytes> _run(_Function function, const Bytes &input);
};
