#pragma once

// Helpers shared by the fuzz targets.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>

// A property every input must keep; breaking it is reported like a crash.
#define FUZZ_REQUIRE(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            __builtin_trap();                                                                                          \
    } while (false)

// The bytes as the panel's unwrapped "data" would be: any JSON value. Bytes
// that are not JSON never reach the models (the answer decoding rejects them).
inline std::optional<nlohmann::ordered_json> fuzzPanelJson(const std::uint8_t *data, std::size_t size)
{
    auto value = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}
