#pragma once

#include "util/json_nesting.h"

#include <QString>
#include <nlohmann/json.hpp>

// The text form of a panel JSON value: a string as it stands, anything else as
// its compact JSON text (5, 20.5, true, null).
inline QString jsonTextForm(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    return QString::fromStdString(value.dump());
}

// Nesting deeper than any panel answer has.
inline constexpr int kMaxPanelJsonNesting = 64;

// A panel answer's JSON text parsed, or a discarded value when it is not JSON
// or nests deeper than kMaxPanelJsonNesting.
inline nlohmann::ordered_json parsePanelJson(const std::string &text)
{
    return parseJsonLimitingNesting(text, kMaxPanelJsonNesting);
}
