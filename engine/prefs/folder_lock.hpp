#pragma once
// The data folder's lock, held while a process reads, merges and replaces the
// preference file, and while one sweeps leftovers. Readers need none: a rename
// is atomic.

#include <filesystem>

namespace engine::prefs {

class FolderLock {
 public:
  // Takes the lock on `folder`/preferences.json.lock, making the file when it
  // is missing. Throws PreferencesAccessError when it cannot.
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();  // closing releases the lock
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace engine::prefs
