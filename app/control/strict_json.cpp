/*
 * Runs nlohmann's parser with a callback that keeps a stack of key sets, one for each object still
 * open, and stops at the first repeated key by throwing through the parser.
 */
#include "control/strict_json.hpp"

#include <set>
#include <vector>

namespace control {

namespace {

// Thrown from the parser's callback to stop it at the repeated key.
struct RepeatedKey {
  std::string key;
};

}  // namespace

std::optional<nlohmann::json> ParseStrictJson(std::string_view text, std::string& error) {
  using nlohmann::json;
  std::vector<std::set<std::string, std::less<>>> open;  // the keys of each open object
  const json::parser_callback_t check = [&](int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!open.empty()) open.pop_back();
        break;
      case json::parse_event_t::key:
        // A key is compared with those of its own object alone: {"a":{"b":1},"b":2} passes, while
        // {"a":1,"a":2} throws at the second "a".
        if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second)
          throw RepeatedKey{parsed.get<std::string>()};
        break;
      default:
        break;
    }
    // Returning false would drop the value from the result.
    return true;
  };
  try {
    json value = json::parse(text.begin(), text.end(), check);
    return value;
  } catch (const RepeatedKey& repeated) {
    error = "the key " + json(repeated.key).dump(-1, ' ', false, json::error_handler_t::replace) + " appears twice";
  } catch (const json::exception&) {
    error = "not JSON";
  }
  return std::nullopt;
}

}  // namespace control
