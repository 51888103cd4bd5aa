// Any file content given to the preference store's reader either gives values
// or raises the typed file error; values written back read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/preferences.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::PreferenceValues values;
  try {
    values = engine::ParsePreferencesText(text);
  } catch (const engine::PreferencesFileError&) {
    return 0;
  }
  if (engine::ParsePreferencesText(engine::FormatPreferencesText(values)) != values) std::abort();
  return 0;
}
