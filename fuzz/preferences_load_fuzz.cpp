// Any file in place of the preferences file: the tool's store either reads the
// same values as the parser or reports the damage; the game's store reads them
// too, or sets the file aside and starts empty; either way its next write lands
// beside what it read.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log.hpp"
#include "engine/preferences.hpp"

namespace fs = std::filesystem;
using engine::PreferenceStore;

namespace {

fs::path g_folder;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetDefaultSinkEnabled(false);
  // Memory-backed when there is one: each run writes and syncs files.
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "gearsiege-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  g_folder = pattern;
  std::atexit([] { fs::remove_all(g_folder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const auto& entry : fs::directory_iterator(g_folder)) fs::remove_all(entry.path());
  std::ofstream(g_folder / PreferenceStore::kFileName, std::ios::binary) << text;

  std::optional<engine::PreferenceValues> parsed;
  try {
    parsed = engine::ParsePreferencesText(text);
  } catch (const engine::PreferencesFileError&) {
  }
  try {
    const auto tool = PreferenceStore::Open(g_folder, PreferenceStore::OpenMode::Strict);
    Check(parsed.has_value());
    Check(tool->Keys().size() == parsed->size());
    for (const auto& [key, value] : *parsed) Check(tool->GetString(key) == value);
  } catch (const engine::PreferencesFileError&) {
    Check(!parsed.has_value());
  }

  engine::LogCapture log;
  const auto game = PreferenceStore::Open(g_folder);
  Check(game->IsFileBacked());
  Check(game->Keys().size() == (parsed ? parsed->size() : 0));
  Check(log.Count(engine::LogLevel::Warning) == (parsed ? 0u : 1u));
  game->SetString("fuzz.written", "yes");
  Check(game->Flush());

  const auto after = PreferenceStore::Open(g_folder, PreferenceStore::OpenMode::Strict);
  Check(after->GetString("fuzz.written") == "yes");
  Check(after->Keys().size() == (parsed ? parsed->size() + (parsed->count("fuzz.written") ? 0 : 1) : 1));
  return 0;
}
