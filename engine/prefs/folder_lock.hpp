#pragma once
// The data folder's lock, held while a process reads, merges and replaces the
// preference file, and while one sweeps leftovers. Readers need none: a rename
// is atomic.

#include <filesystem>

#include "engine/preferences.hpp"

namespace engine::prefs {

// The lock is held by another process (and the taker would not wait).
class LockBusyError : public PreferencesAccessError {
 public:
  using PreferencesAccessError::PreferencesAccessError;
};

class FolderLock {
 public:
  enum class Wait {
    // One try: the frame loop never waits on another process.
    No,
    // Tries again for a few seconds: tools, and the game as it closes.
    Patiently,
  };
  // Takes the lock on `folder`/preferences.json.lock, making the file when it
  // is missing. Throws LockBusyError when another process holds it (after the
  // wait), PreferencesAccessError when it cannot be taken at all.
  FolderLock(const std::filesystem::path& folder, Wait wait);
  ~FolderLock();  // closing releases the lock
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace engine::prefs
