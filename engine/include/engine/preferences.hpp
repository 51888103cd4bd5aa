#pragma once
// The preference store: named strings kept between launches in one file of the
// game's data folder.
//
// Changes stay in memory until Flush, which the engine calls at the end of every
// frame and when it shuts down. A flush takes the data folder's lock (a file
// beside the preferences, held with flock), reads the file again, applies only
// the keys this store set or deleted since its last write, writes the result to
// a temporary file next to it, syncs it and renames it over the old one. A crash
// leaves either the old file or the new one, and two processes that save at the
// same time (the game and the save tool) keep each other's keys.
//
// The game's flush never waits for the lock: when another process holds it, the
// changes stay pending, the log says once that saves are waiting, and the next
// frame's flush tries again. Tools wait for it a little (kLockPatience).
//
// The file must be a regular file of at most 1 MiB and 10,000 keys (a game's few
// settings never come near); anything else is damage. A symbolic link is kept:
// the write replaces its target. A rewrite keeps the file's mode and owner.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The text of a preferences file is not one (not JSON, or not an object of strings).
class PreferencesFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A folder or file of the store cannot be read or written.
class PreferencesAccessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using PreferenceValues = std::map<std::string, std::string, std::less<>>;

// The file format: a JSON object whose values are all strings.
PreferenceValues ParsePreferencesText(std::string_view text);
std::string FormatPreferencesText(const PreferenceValues& values);

// The data folder of an application: `explicitFolder` when given (a command-line
// option), else the folder named by the environment variable `environmentVariable`,
// else $XDG_DATA_HOME/<applicationName>, else ~/.local/share/<applicationName>.
// Empty variables count as unset; a relative XDG_DATA_HOME is ignored, as the XDG
// rules say. The result is absolute. Throws PreferencesAccessError when no home
// folder can be found.
std::filesystem::path ResolveDataFolder(const std::optional<std::string>& explicitFolder,
                                        const char* environmentVariable,
                                        std::string_view applicationName);

class PreferenceStore {
 public:
  static constexpr const char* kFileName = "preferences.json";
  // Beside the file; it stays, since removing a lock file races with its next taker.
  static constexpr const char* kLockFileName = "preferences.json.lock";
  static constexpr std::uintmax_t kMaxFileSize = 1u << 20;
  static constexpr size_t kMaxKeys = 10'000;

  enum class OpenMode {
    // For the game: a damaged file is set aside with a timestamp and reported, and
    // a folder that cannot be used is reported once, after which the store keeps
    // its values in memory only. A write that fails for a passing reason (a full
    // disk, an I/O error, a busy lock) is logged once and tried again at the next
    // change. Opening never fails.
    Lenient,
    // For tools: a damaged or unreadable file throws, nothing is renamed or
    // created on opening, and a failed write is left to the caller.
    Strict,
  };

  // A store that never touches the disk.
  PreferenceStore();
  // A store backed by `folder`/preferences.json.
  static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& folder,
                                               OpenMode mode = OpenMode::Lenient);
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  bool HasKey(std::string_view key) const;
  // The stored string, or nothing when the key is absent.
  std::optional<std::string> GetString(std::string_view key) const;
  // Keys and values must be UTF-8 (the file is JSON); anything else throws
  // std::invalid_argument and changes nothing.
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  std::vector<std::string> Keys() const;

  // Writes pending changes. Returns false when the write failed; the file is then
  // untouched, and later calls return false without writing until the next
  // change. Closing tries once more in Lenient mode, never in Strict mode. Keys
  // another process changed are kept unless this store changed them too.
  // In Lenient mode a lock held elsewhere is not a failure: Flush returns false
  // at once, keeps the changes pending and tries again at its next call.
  bool Flush();
  bool HasUnsavedChanges() const { return dirty_; }
  // True while a Lenient store's changes wait for a lock another process holds.
  bool WaitingForLock() const { return waitingForLock_; }

  // Called with the key after every SetString that stored its value (an
  // unchanged value included): the store's own word that a value was saved.
  using StoredListener = std::function<void(const std::string& key)>;
  // Returns an id for RemoveStoredListener.
  int AddStoredListener(StoredListener listener);
  void RemoveStoredListener(int id);
  // True while changes still go to a file.
  bool IsFileBacked() const { return fileBacked_; }
  const std::filesystem::path& FilePath() const { return file_; }
  const std::string& LastWriteError() const { return lastWriteError_; }

 private:
  PreferenceStore(std::filesystem::path folder, OpenMode mode);
  void Load();
  void SweepLeftovers(const std::filesystem::path& target) const;
  bool SetAside(const std::filesystem::path& target, const std::string& reason, const std::string& then);
  void FallBackToMemory(const std::string& why);
  bool FlushNow(bool patient);
  void WriteMerged(bool patient);
  bool WriteFailed(const std::string& why);
  void MarkChanged(std::string_view key);

  std::filesystem::path folder_;
  std::filesystem::path file_;
  OpenMode mode_ = OpenMode::Lenient;
  bool fileBacked_ = false;
  bool dirty_ = false;
  // The last write failed and nothing changed since: do not try again yet.
  bool retryBlocked_ = false;
  // Writes have been failing since the last one that worked (logged once).
  bool failing_ = false;
  // Changes are pending behind another process's lock (logged once).
  bool waitingForLock_ = false;
  std::vector<std::pair<int, StoredListener>> storedListeners_;
  int nextListenerId_ = 1;
  std::string lastWriteError_;
  PreferenceValues values_;
  // Keys set or deleted here since the last write; only these go into the file.
  std::set<std::string, std::less<>> changed_;
};

}  // namespace engine
