// The store's file: opening and reading it, setting a damaged one aside, and
// writing the changes back under the folder's lock. The only part of the store
// that touches the disk.

#include <unistd.h>

#include <cerrno>

#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "file_access.hpp"
#include "folder_lock.hpp"

namespace engine {

namespace fs = std::filesystem;
using prefs::ErrnoText;
using prefs::FolderLock;

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const fs::path& folder, OpenMode mode) {
  std::unique_ptr<PreferenceStore> store(new PreferenceStore(folder, mode));
  store->Load();
  return store;
}

void PreferenceStore::Load() {
  std::optional<FolderLock> lock;
  // Set when the folder can be read but not written: what is saved there is
  // still the player's, so it is read, and changes stay in memory.
  std::string readOnly;
  if (mode_ == OpenMode::Lenient) {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) {
      FallBackToMemory("Data folder " + folder_.string() + " cannot be created (" + error.message() +
                       ")");
      return;
    }
    if (::access(folder_.c_str(), W_OK | X_OK) != 0) {
      readOnly = "Data folder " + folder_.string() + " cannot be written (" + ErrnoText(errno) + ")";
    } else {
      // Without the lock another writer may be mid-write, so its temporary file
      // stays; a later start sweeps it.
      try {
        lock.emplace(folder_, FolderLock::Wait::Patiently);  // opening is not a frame
      } catch (const PreferencesAccessError& e) {
        Log::Warning("Preferences in " + folder_.string() + " are read without the lock (" + e.what() + ")");
      }
    }
  }

  std::optional<std::string> text;
  fs::path target;
  try {
    target = prefs::ResolveLinks(file_);
    if (lock) SweepLeftovers(target);
    text = prefs::ReadStoreFile(target, kMaxFileSize);
    if (text) values_ = ParsePreferencesText(*text);
  } catch (const PreferencesAccessError& e) {
    if (mode_ == OpenMode::Strict)
      throw PreferencesAccessError("cannot read " + file_.string() + ": " + e.what());
    FallBackToMemory((readOnly.empty() ? "" : readOnly + "; ") + "Preferences file " + file_.string() +
                     " cannot be read (" + e.what() + ")");
    return;
  } catch (const PreferencesFileError& e) {
    if (mode_ == OpenMode::Strict)
      throw PreferencesFileError(file_.string() + " is damaged: " + e.what());
    values_.clear();
    if (!readOnly.empty()) {
      // Nothing can be set aside in a folder that cannot be written.
      FallBackToMemory(readOnly + "; its preferences file is damaged (" + std::string(e.what()) +
                       "), so the game starts with no saved values");
      return;
    }
    SetAside(target, e.what(), "starting with no saved values");
    return;
  }
  if (!readOnly.empty()) FallBackToMemory(readOnly + "; the values saved there are read");
}

// Under the lock no living writer is between making its temporary file and
// renaming it, so every temporary file left is a dead writer's.
void PreferenceStore::SweepLeftovers(const fs::path& target) const {
  for (const fs::path& file : {file_, target}) {
    const std::string prefix = file.filename().string() + prefs::kTemporarySuffix;
    std::error_code error;
    for (fs::directory_iterator it(file.parent_path(), error), end; !error && it != end; it.increment(error))
      if (it->path().filename().string().starts_with(prefix) && !it->is_directory())
        ::unlink(it->path().c_str());
    if (file == target) break;
  }
}

// Moves a damaged file out of the way with a timestamp; false (and memory only)
// when it cannot be moved. A link to a regular file has its target moved, and
// the link stays; anything else is moved by its name in the data folder.
bool PreferenceStore::SetAside(const fs::path& target, const std::string& reason,
                               const std::string& then) {
  struct stat info {};
  const fs::path damaged =
      (!target.empty() && ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ? target : file_;
  const std::string base = damaged.string() + ".damaged-" + prefs::UtcTimestamp();
  fs::path aside = base;
  std::error_code error;
  for (int n = 2; fs::exists(fs::symlink_status(aside, error)); ++n) aside = base + "-" + std::to_string(n);
  if (::rename(damaged.c_str(), aside.c_str()) != 0) {
    FallBackToMemory("Preferences file " + file_.string() + " is damaged (" + reason +
                     ") and cannot be set aside (" + ErrnoText(errno) + ")");
    return false;
  }
  Log::Warning("Preferences file " + file_.string() + " is damaged (" + reason + "); set aside as " +
               aside.string() + "; " + then);
  return true;
}

void PreferenceStore::FallBackToMemory(const std::string& why) {
  fileBacked_ = false;
  Log::Warning(why + "; saved values are kept in memory only");
}

bool PreferenceStore::Flush() { return FlushNow(mode_ == OpenMode::Strict); }

bool PreferenceStore::FlushNow(bool patient) {
  if (!dirty_) return true;
  if (!fileBacked_) {
    changed_.clear();
    dirty_ = false;
    return true;
  }
  if (retryBlocked_) return false;
  try {
    WriteMerged(patient);
  } catch (const prefs::LockBusyError& e) {
    if (mode_ == OpenMode::Strict) return WriteFailed(e.what());
    // Not a failure: the other process's write ends soon, and the next frame tries again.
    if (!waitingForLock_)
      Log::Warning("Saves are waiting: " + std::string(e.what()) + " (" + (folder_ / kLockFileName).string() +
                   "); trying again every frame");
    waitingForLock_ = true;
    return false;
  } catch (const std::exception& e) {  // the store's own errors, and memory
    return WriteFailed(e.what());
  }
  changed_.clear();
  dirty_ = false;
  if ((failing_ || waitingForLock_) && fileBacked_)
    Log::Info("Preferences file " + file_.string() + " is written again");
  failing_ = false;
  waitingForLock_ = false;
  lastWriteError_.clear();
  return true;
}

bool PreferenceStore::WriteFailed(const std::string& why) {
  lastWriteError_ = why;
  retryBlocked_ = true;
  if (mode_ == OpenMode::Lenient) {
    const std::string what = "Preferences file " + file_.string() + " cannot be written (" + why + ")";
    if (!prefs::FolderUsable(folder_)) {
      FallBackToMemory(what);
      changed_.clear();
      dirty_ = false;
    } else if (!failing_) {
      Log::Warning(what + "; trying again at the next save");
    }
    failing_ = true;
  }
  return false;
}

void PreferenceStore::WriteMerged(bool patient) {
  std::error_code folderError;
  fs::create_directories(folder_, folderError);
  if (folderError) throw PreferencesAccessError("cannot create the folder: " + folderError.message());
  const FolderLock lock(folder_, patient ? FolderLock::Wait::Patiently : FolderLock::Wait::No);

  // The file as it is now, under the lock: another process may have written it
  // since this store read it.
  const fs::path target = prefs::ResolveLinks(file_);
  struct stat existing {};
  bool exists = false;
  PreferenceValues onDisk;
  PreferenceValues merged;
  try {
    if (std::optional<std::string> text = prefs::ReadStoreFile(target, kMaxFileSize, &existing)) {
      exists = true;
      onDisk = ParsePreferencesText(*text);
    }
    merged = onDisk;
  } catch (const PreferencesFileError& e) {
    if (mode_ == OpenMode::Strict) throw PreferencesFileError(file_.string() + " is damaged: " + e.what());
    // Damaged since it was read: set it aside and write what this store knows.
    if (!SetAside(target, e.what(), "writing the values the game holds")) return;  // memory only now
    exists = false;
    merged = values_;
  }
  for (const std::string& key : changed_) {
    const auto mine = values_.find(key);
    if (mine != values_.end()) merged.insert_or_assign(key, mine->second);
    else merged.erase(key);
  }
  if (exists && merged == onDisk) return;  // another process wrote the same already
  // Never a file the next start would call damaged.
  if (merged.size() > kMaxKeys)
    throw PreferencesAccessError("the values would make more than " + std::to_string(kMaxKeys) + " keys");
  const std::string text = FormatPreferencesText(merged);
  if (text.size() > kMaxFileSize)
    throw PreferencesAccessError("the values would make a file larger than " + std::to_string(kMaxFileSize >> 20) +
                                 " MiB");
  prefs::ReplaceFile(target, text, exists ? &existing : nullptr);
}

}  // namespace engine
