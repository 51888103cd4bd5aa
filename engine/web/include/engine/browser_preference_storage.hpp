#pragma once
// The preference store kept in the browser's localStorage, for the browser build
// (which has no data folder): the same keys and the same stored strings as the
// native file, each under "gearsiege:" + key. They survive a reload and a closed
// tab, as the browser keeps the site's storage.
//
//   auto store = std::make_unique<engine::PreferenceStore>();   // in memory
//   engine::BrowserPreferenceStorage storage;
//   storage.LoadInto(*store);            // before the first scene
//   ... after each frame: storage.Save(*store);
//
// Where the browser refuses storage (a private window, a full quota) the game
// goes on with its values in memory, and the log says so once.

#include <map>
#include <string>

#include "engine/preferences.hpp"

namespace engine {

class BrowserPreferenceStorage {
 public:
  static constexpr const char* kKeyPrefix = "gearsiege:";

  // Reads every key the site has stored into `store`.
  void LoadInto(PreferenceStore& store);
  // Writes the keys that changed since the last call, and removes deleted ones.
  // False when the browser refused a write.
  bool Save(const PreferenceStore& store);

 private:
  std::map<std::string, std::string, std::less<>> stored_;
  bool warned_ = false;
};

}  // namespace engine
