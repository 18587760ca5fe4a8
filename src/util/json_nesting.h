#pragma once

#include <nlohmann/json.hpp>

// JSON parsed from outside input, or a discarded value when it is not JSON or
// nests deeper than `maxNesting`: copying or printing a value recurses once
// per level, so deeper input could overflow the stack.
template <typename Input>
nlohmann::ordered_json parseJsonLimitingNesting(Input &&input, int maxNesting)
{
    bool tooDeep = false;
    const auto limitNesting = [&tooDeep, maxNesting](int depth, nlohmann::ordered_json::parse_event_t event,
                                                      nlohmann::ordered_json &) {
        // `depth` counts the containers around the one that starts.
        if ((event == nlohmann::ordered_json::parse_event_t::object_start
             || event == nlohmann::ordered_json::parse_event_t::array_start)
            && depth >= maxNesting)
            tooDeep = true;
        return !tooDeep;
    };
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(std::forward<Input>(input), limitNesting, false);
    if (tooDeep)
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    return parsed;
}
