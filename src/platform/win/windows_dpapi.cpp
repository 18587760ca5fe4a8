/*
 * Calls the Windows data protection functions through pointers looked up at run time. protect()
 * and unprotect() first check that the lookup succeeded, then share _run(), which differs between
 * them only in the function it calls. _run() wraps the input in a native blob, makes the call and
 * copies the system's output into a vector. The resolved pointers are the only shared state and do
 * not change once set.
 */
#include "windows_dpapi.h"

#include <windows.h>

#include <cstring>
#include <limits>

namespace {

// DATA_BLOB as the native calls see it.
struct _DataBlob
{
    // The order and widths of these two fields must match the native structure, since crypt32
    // reads and fills it directly.
    std::uint32_t cbData;
    std::uint8_t *pbData;
};

// CryptProtectData and CryptUnprotectData share this signature.
using _CryptFunction = int(WINAPI *)(_DataBlob *input, const wchar_t *description, _DataBlob *entropy,
                                     void *reserved, void *prompt, std::uint32_t flags, _DataBlob *output);
using _LocalFreeFunction = void *(WINAPI *)(void *memory);

constexpr std::uint32_t _uiForbidden = 1;

struct _EntryPoints
{
    _CryptFunction protect = nullptr;
    _CryptFunction unprotect = nullptr;
    _LocalFreeFunction localFree = nullptr;
};

// Through void(*)() so that the compiler accepts the change of signature.
template <typename Function>
Function _entryPoint(HMODULE module, const char *name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

_EntryPoints _resolve()
{
    _EntryPoints entryPoints;
    // Neither module is freed again: the pointers taken from them are kept until the process ends.
    HMODULE crypt32 = LoadLibraryW(L"crypt32.dll");
    HMODULE kernel32 = LoadLibraryW(L"kernel32.dll");
    if (!crypt32 || !kernel32)
        return {};
    entryPoints.protect = _entryPoint<_CryptFunction>(crypt32, "CryptProtectData");
    entryPoints.unprotect = _entryPoint<_CryptFunction>(crypt32, "CryptUnprotectData");
    entryPoints.localFree = _entryPoint<_LocalFreeFunction>(kernel32, "LocalFree");
    // All three or none.
    if (!entryPoints.protect || !entryPoints.unprotect || !entryPoints.localFree)
        return {};
    return entryPoints;
}

const _EntryPoints &_entryPoints()
{
    // A local static is initialised once even when several threads arrive together; the others
    // wait for the result.
    static const _EntryPoints resolved = _resolve();
    return resolved;
}

} // namespace

bool WindowsDpapi::_available()
{
    // One pointer can speak for all three because _resolve() returns either a full set or an empty
    // one.
    return _entryPoints().protect != nullptr;
}

std::optional<WindowsDpapi::Bytes> WindowsDpapi::protect(const Bytes &plain)
{
    if (!_available())
        return std::nullopt;
    return _run(_Function::protect, plain);
}

std::optional<WindowsDpapi::Bytes> WindowsDpapi::unprotect(const Bytes &sealed)
{
    if (!_available())
        return std::nullopt;
    return _run(_Function::unprotect, sealed);
}

std::optional<WindowsDpapi::Bytes> WindowsDpapi::_run(_Function function, const Bytes &input)
{
    const _EntryPoints &entryPoints = _entryPoints();
    const _CryptFunction call = function == _Function::protect ? entryPoints.protect : entryPoints.unprotect;
    // The blob counts its bytes in 32 bits, so a longer input is refused here rather than cut
    // short by the cast below.
    if (!call || input.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;

    // Owned buffers are released on every way out, exceptions included.
    Bytes buffer(input.empty() ? 1 : input.size(), 0);
    // An empty input leaves the one zero byte in place: the blob then has a valid pointer with a
    // length of 0. The copy is skipped because data() of an empty vector may be null.
    if (!input.empty())
        std::memcpy(buffer.data(), input.data(), input.size());
    _DataBlob in{static_cast<std::uint32_t>(input.size()), buffer.data()};
    _DataBlob out{0, nullptr};

    const int result = call(&in, nullptr, nullptr, nullptr, nullptr, _uiForbidden, &out);
    if (result == 0 || out.pbData == nullptr)
        return std::nullopt;

    Bytes output(out.pbData, out.pbData + out.cbData);
    if (entryPoints.localFree)
        entryPoints.localFree(out.pbData);
    return output;
}
