#pragma once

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

// Nesting deeper than any panel answer has: copying or printing a value
// recurses once per level, so a deeper answer could overflow the stack.
inline constexpr int kMaxPanelJsonNesting = 64;

// A panel answer's JSON text parsed, or a discarded value when it is not JSON
// or nests deeper than kMaxPanelJsonNesting.
inline nlohmann::ordered_json parsePanelJson(const std::string &text)
{
    bool tooDeep = false;
    const auto limitNesting = [&tooDeep](int depth, nlohmann::ordered_json::parse_event_t event, nlohmann::ordered_json &) {
        // `depth` counts the containers around the one that starts.
        if ((event == nlohmann::ordered_json::parse_event_t::object_start
             || event == nlohmann::ordered_json::parse_event_t::array_start)
            && depth >= kMaxPanelJsonNesting)
            tooDeep = true;
        return !tooDeep;
    };
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text, limitNesting, false);
    if (tooDeep)
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    return parsed;
}
