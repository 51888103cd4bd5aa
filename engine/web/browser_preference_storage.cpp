/*
 * Keeps a preference store and the browser's localStorage in step by their differences. LoadInto
 * fills stored_ with what the browser holds; Save compares the store with it, sends only what
 * differs and updates it after each accepted change. LoadInto has to come first, since Save
 * removes only keys found in stored_.
 */
#include "engine/browser_preference_storage.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/log.hpp"

namespace engine {

namespace {
// clang-format off
// Every stored key under the prefix, as a JSON object of strings.
EM_JS(char*, gearsiege_storage_read, (const char* prefix), {
  const p = UTF8ToString(prefix);
  const out = {};
  try {
    for (let i = 0; i < localStorage.length; ++i) {
      const key = localStorage.key(i);
      if (key !== null && key.startsWith(p)) out[key.slice(p.length)] = localStorage.getItem(key);
    }
  } catch (e) {
    // Becomes a null pointer, which LoadInto tells apart from the empty object of a storage
    // without keys.
    return 0;
  }
  return allocateUTF8(JSON.stringify(out));
});
EM_JS(int, gearsiege_storage_write, (const char* key, const char* value), {
  try {
    // The address is tested, not the text: null removes the key.
    if (value) localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    else localStorage.removeItem(UTF8ToString(key));
  } catch (e) {
    return 0;
  }
  return 1;
});
// clang-format on
}  // namespace

void BrowserPreferenceStorage::LoadInto(PreferenceStore& store) {
  // The text was allocated on the C heap by allocateUTF8, so free releases it.
  std::unique_ptr<char, decltype(&std::free)> text(gearsiege_storage_read(kKeyPrefix), &std::free);
  if (!text) {
    Log::Warning("The browser keeps no saved values here (storage refused): the game starts without them");
    warned_ = true;
    return;
  }
  const nlohmann::json values = nlohmann::json::parse(text.get(), nullptr, false);
  if (!values.is_object()) return;
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (!it.value().is_string()) continue;
    try {
      // Goes first: if it throws, the key stays out of stored_ and Save will not delete it from
      // the browser.
      store.SetString(it.key(), it.value().get<std::string>());
      stored_[it.key()] = it.value().get<std::string>();
    } catch (const std::invalid_argument&) {
      Log::Warning("A saved value in the browser's storage is not text and is left out: " + it.key());
    }
  }
}

bool BrowserPreferenceStorage::Save(const PreferenceStore& store) {
  bool ok = true;
  std::set<std::string, std::less<>> present;
  for (const std::string& key : store.Keys()) {
    present.insert(key);
    const std::optional<std::string> value = store.GetString(key);
    if (!value) continue;
    auto it = stored_.find(key);
    if (it != stored_.end() && it->second == *value) continue;
    if (gearsiege_storage_write((kKeyPrefix + key).c_str(), value->c_str())) {
      // Recorded only on success, so a refused write is tried again at the next Save.
      stored_[key] = *value;
    } else {
      ok = false;
    }
  }
  for (auto it = stored_.begin(); it != stored_.end();) {
    if (present.count(it->first)) {
      ++it;
      continue;
    }
    if (gearsiege_storage_write((kKeyPrefix + it->first).c_str(), nullptr)) {
      it = stored_.erase(it);
    } else {
      ok = false;
      ++it;
    }
  }
  if (!ok && !warned_) {
    Log::Warning("The browser refused to keep a saved value: the game goes on with it in memory");
    warned_ = true;
  }
  return ok;
}

}  // namespace engine
