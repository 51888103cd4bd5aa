// The store's keys and values in memory, and what each change marks for the
// next write. Its file is handled in preference_store_file.cpp.

#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "engine/utf8.hpp"

namespace engine {

namespace fs = std::filesystem;

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(fs::path folder, OpenMode mode)
    : folder_(std::move(folder)), file_(folder_ / kFileName), mode_(mode), fileBacked_(true) {}

// After a failed write Flush does nothing until the next change, so a tool's
// failure that was reported is never followed by a write nobody sees. The game
// was told only that the write is tried again: it tries once more as it closes,
// rather than lose the changes made since.
// Closing is not a frame, so it may wait for another process's lock a little.
PreferenceStore::~PreferenceStore() {
  if (!dirty_) return;
  if (mode_ == OpenMode::Lenient) retryBlocked_ = false;
  if (!FlushNow(true) && mode_ == OpenMode::Lenient)
    Log::Warning("Preferences file " + file_.string() + " cannot be written as the game closes (" +
                 (lastWriteError_.empty() ? std::string("another process holds the data folder's lock") : lastWriteError_) +
                 "); the changes since the last save are lost");
}

bool PreferenceStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

std::optional<std::string> PreferenceStore::GetString(std::string_view key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void PreferenceStore::MarkChanged(std::string_view key) {
  if (changed_.find(key) == changed_.end()) changed_.emplace(key);
  dirty_ = true;
  retryBlocked_ = false;
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  if (!IsValidUtf8(key)) throw std::invalid_argument("preference key is not UTF-8 text");
  if (!IsValidUtf8(value)) throw std::invalid_argument("preference value is not UTF-8 text");
  const auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::string(value));
    MarkChanged(key);
  } else if (it->second != value) {
    it->second = value;
    MarkChanged(key);
  }
  if (storedListeners_.empty()) return;
  const std::string stored(key);
  // A copy: a listener may add or remove listeners.
  const auto listeners = storedListeners_;
  for (const auto& entry : listeners) entry.second(stored);
}

int PreferenceStore::AddStoredListener(StoredListener listener) {
  storedListeners_.emplace_back(nextListenerId_, std::move(listener));
  return nextListenerId_++;
}

void PreferenceStore::RemoveStoredListener(int id) {
  std::erase_if(storedListeners_, [id](const auto& entry) { return entry.first == id; });
}

void PreferenceStore::DeleteKey(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  MarkChanged(key);
}

std::vector<std::string> PreferenceStore::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& entry : values_) keys.push_back(entry.first);
  return keys;
}

}  // namespace engine
