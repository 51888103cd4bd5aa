// The preference file's format: one JSON object whose values are all strings.

#include <nlohmann/json.hpp>
#include <set>

#include "engine/preferences.hpp"

namespace engine {

PreferenceValues ParsePreferencesText(std::string_view text) {
  // The reader stops at a NUL byte as at the end of the text; what follows
  // would be lost on the next write.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
    throw PreferencesFileError("a NUL byte at offset " + std::to_string(nul));

  // Checked while reading, so that neither a deep value nor a repeated key is
  // ever built: the reader would keep the last of two equal keys silently.
  std::set<std::string, std::less<>> seen;
  std::string lastKey;
  const nlohmann::json::parser_callback_t check = [&](int depth, nlohmann::json::parse_event_t event,
                                                      nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (depth == 1 && event == Event::key) {
      lastKey = parsed.get<std::string>();
      if (!seen.insert(lastKey).second)
        throw PreferencesFileError("the key \"" + lastKey + "\" appears twice");
      if (seen.size() > PreferenceStore::kMaxKeys)
        throw PreferencesFileError("more than " + std::to_string(PreferenceStore::kMaxKeys) + " keys");
    } else if (depth >= 1 && (event == Event::object_start || event == Event::array_start)) {
      throw PreferencesFileError("the value of \"" + lastKey + "\" is not a string");
    }
    return true;
  };
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text.begin(), text.end(), check);
  } catch (const nlohmann::json::exception& e) {  // parse errors, and numbers out of range
    throw PreferencesFileError(std::string("not JSON: ") + e.what());
  }
  if (!document.is_object()) throw PreferencesFileError("not a JSON object");
  PreferenceValues values;
  for (const auto& [key, value] : document.items()) {
    if (!value.is_string()) throw PreferencesFileError("the value of \"" + key + "\" is not a string");
    values.emplace(key, value.get<std::string>());
  }
  return values;
}

std::string FormatPreferencesText(const PreferenceValues& values) {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, value] : values) document[key] = value;
  return document.dump(2) + "\n";
}

}  // namespace engine
