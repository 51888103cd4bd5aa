// Where the saved values live: the option, the variable, XDG, then home.

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "engine/preferences.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> NonEmptyVariable(const char* name) {
  if (!name) return std::nullopt;
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

fs::path HomeFolder() {
  if (auto home = NonEmptyVariable("HOME")) return *home;
  // No HOME (a service, a stripped environment): ask the user database.
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir)
    return found->pw_dir;
  throw PreferencesAccessError("no home folder: HOME is not set and the user has no entry");
}

}  // namespace

fs::path ResolveDataFolder(const std::optional<std::string>& explicitFolder,
                           const char* environmentVariable, std::string_view applicationName) {
  // An empty option is most likely an unset variable in a script; falling back to
  // the user's own folder would then touch the wrong saves.
  if (explicitFolder) {
    if (explicitFolder->empty()) throw PreferencesAccessError("the data folder given is empty");
    return fs::absolute(*explicitFolder);
  }
  if (auto fromVariable = NonEmptyVariable(environmentVariable)) return fs::absolute(*fromVariable);
  if (auto xdg = NonEmptyVariable("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute())
    return fs::path(*xdg) / applicationName;
  return fs::absolute(HomeFolder() / ".local" / "share" / applicationName);
}

}  // namespace engine
