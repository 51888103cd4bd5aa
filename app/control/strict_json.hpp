#pragma once
// JSON read from outside (requests, recordings) where a repeated key is an error:
// the reader would keep the last of two equal keys silently, so
// {"cmd":"state","cmd":"quit"} would quit.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace control {

// The value, or nothing with `error` saying what is wrong ("not JSON", "the key
// \"cmd\" appears twice", ...).
std::optional<nlohmann::json> ParseStrictJson(std::string_view text, std::string& error);

}  // namespace control
