#pragma once

// Helpers shared by the fuzz targets.

#include "api/json_text.h"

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

// The bytes as the panel's unwrapped "data" would be: any JSON value the
// answer decoding accepts. Anything else never reaches the models.
inline std::optional<nlohmann::ordered_json> fuzzPanelJson(const std::uint8_t *data, std::size_t size)
{
    auto value = parsePanelJson(std::string(reinterpret_cast<const char *>(data), size));
    if (value.is_discarded())
        return std::nullopt;
    return value;
}
