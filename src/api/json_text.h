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
