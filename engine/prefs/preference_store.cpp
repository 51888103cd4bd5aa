#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "engine/utf8.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporarySuffix = ".tmp-";
// How long a write waits for another process's write to end. Writes take
// milliseconds; a holder that keeps the lock this long has hung.
constexpr auto kLockPatience = std::chrono::seconds(3);
constexpr int kMaxLinkHops = 40;

std::string ErrnoText(int error) { return std::strerror(error); }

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

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string TooLarge() {
  return "larger than " + std::to_string(PreferenceStore::kMaxFileSize >> 20) + " MiB";
}

// Reads the store's file; nothing when it does not exist (a link to nothing
// included: the next write makes its target). Anything but a regular file of
// at most kMaxFileSize is damage, found without reading it: a FIFO would block
// and a device could be endless.
std::optional<std::string> ReadStoreFile(const fs::path& path, struct stat* found = nullptr) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw PreferencesAccessError(ErrnoText(errno));
  }
  if (!S_ISREG(info.st_mode)) throw PreferencesFileError(std::string("it is ") + KindOfFile(info.st_mode));
  if (static_cast<std::uintmax_t>(info.st_size) > PreferenceStore::kMaxFileSize)
    throw PreferencesFileError(TooLarge());

  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw PreferencesAccessError(ErrnoText(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // The name may have been pointed elsewhere between the look and the open.
  if (::fstat(fd, &info) != 0) throw PreferencesAccessError(ErrnoText(errno));
  if (!S_ISREG(info.st_mode)) throw PreferencesFileError(std::string("it is ") + KindOfFile(info.st_mode));

  std::string text;
  char chunk[16384];
  while (true) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw PreferencesAccessError(ErrnoText(errno));
    }
    if (got == 0) break;
    text.append(chunk, static_cast<size_t>(got));
    if (text.size() > PreferenceStore::kMaxFileSize) throw PreferencesFileError(TooLarge());  // still growing
  }
  if (found) *found = info;
  return text;
}

// The file a name stands for: symbolic links are followed to their target, so
// that a write replaces the target and the link stays.
fs::path ResolveLinks(const fs::path& file) {
  fs::path current = file;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) return current;
    const fs::path next(std::string(target.data(), static_cast<size_t>(length)));
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  throw PreferencesAccessError("too many levels of symbolic links");
}

// Files that root makes in a user's folder go to the folder's owner: else the
// user's game could not read or lock them afterwards. False with errno set on failure.
bool GiveToFolderOwnerWhenRoot(int fd, const fs::path& folder) {
  if (::geteuid() != 0) return true;
  struct stat owner {};
  if (::stat(folder.c_str(), &owner) != 0) return false;
  return ::fchown(fd, owner.st_uid, owner.st_gid) == 0;
}

// The data folder's lock, held while a process reads, merges and replaces the
// file, and while one sweeps leftovers. Readers need none: a rename is atomic.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder) {
    const fs::path path = folder / PreferenceStore::kLockFileName;
    // flock needs no write access, so a lock file that root made stays usable.
    // Not blocking: a FIFO put in its place would otherwise hang the open.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    while (fd_ < 0) {
      fd_ = ::open(path.c_str(), O_RDONLY | kFlags);
      if (fd_ >= 0) break;
      if (errno != ENOENT) throw PreferencesAccessError("cannot open the lock file: " + ErrnoText(errno));
      fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | kFlags, 0644);
      if (fd_ >= 0) {
        if (!GiveToFolderOwnerWhenRoot(fd_, folder)) {
          const int error = errno;
          ::close(fd_);
          throw PreferencesAccessError("cannot give the lock file to the folder's owner: " + ErrnoText(error));
        }
        break;
      }
      if (errno != EEXIST) throw PreferencesAccessError("cannot make the lock file: " + ErrnoText(errno));
    }
    // Not a blocking wait: a writer that hangs while holding the lock must not
    // hang the game's frame loop with it.
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    auto pause = std::chrono::microseconds(100);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
        ::close(fd_);
        throw PreferencesAccessError(error == EWOULDBLOCK
                                         ? "another process has held the data folder's lock for over " +
                                               std::to_string(kLockPatience.count()) + " s"
                                         : "cannot lock the data folder: " + ErrnoText(error));
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::microseconds(4000));
    }
  }
  ~FolderLock() { ::close(fd_); }  // closing releases the lock
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// Writes `text` to a fresh temporary file beside `target`, syncs it and renames
// it over `target`. A file that was there keeps its mode and owner.
void ReplaceFile(const fs::path& target, const std::string& text, const struct stat* existing) {
  const fs::path folder = target.parent_path();
  // A fresh name per write (mkostemp), so two writers never share a temporary file
  // and nothing already in the folder is followed or overwritten.
  std::string temporary = target.string() + kTemporarySuffix + "XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) throw PreferencesAccessError("cannot create a temporary file: " + ErrnoText(errno));
  auto fail = [&](const std::string& step, int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw PreferencesAccessError(step + ": " + ErrnoText(error));
  };

  if (existing) {
    // Only root may hand a file to another user; anyone else keeps what it can.
    if ((existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) &&
        ::fchown(fd, existing->st_uid, existing->st_gid) != 0 && ::geteuid() == 0)
      fail("keeping the owner", errno);
    if (::fchmod(fd, existing->st_mode & 07777) != 0) fail("keeping the mode", errno);
  } else if (!GiveToFolderOwnerWhenRoot(fd, folder)) {
    fail("giving the new file to the folder's owner", errno);
  }

  size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      fail("write", errno);
    }
    written += static_cast<size_t>(put);
  }
  if (::fsync(fd) != 0) fail("sync", errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw PreferencesAccessError("close: " + ErrnoText(error));
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw PreferencesAccessError("rename: " + ErrnoText(error));
  }

  // The rename itself is on disk only once the folder is synced.
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}

std::string UtcTimestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

bool FolderUsable(const fs::path& folder) {
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

// --- file format -------------------------------------------------------------

PreferenceValues ParsePreferencesText(std::string_view text) {
  // The reader stops at a NUL byte as at the end of the text; what follows
  // would be lost on the next write.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
    throw PreferencesFileError("a NUL byte at offset " + std::to_string(nul));

  // Checked while reading, so that neither a deep value nor a repeated key is
  // ever built: the reader would keep the last of two equal keys silently.
  std::set<std::string, std::less<>> seen;
  std::string lastKey;
  const nlohmann::json::parser_callback_t check = [&](int depth, nlohmann::json::parse_event_t event,
                                                      nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (depth == 1 && event == Event::key) {
      lastKey = parsed.get<std::string>();
      if (!seen.insert(lastKey).second)
        throw PreferencesFileError("the key \"" + lastKey + "\" appears twice");
    } else if (depth >= 1 && (event == Event::object_start || event == Event::array_start)) {
      throw PreferencesFileError("the value of \"" + lastKey + "\" is not a string");
    }
    return true;
  };
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text.begin(), text.end(), check);
  } catch (const nlohmann::json::exception& e) {  // parse errors, and numbers out of range
    throw PreferencesFileError(std::string("not JSON: ") + e.what());
  }
  if (!document.is_object()) throw PreferencesFileError("not a JSON object");
  PreferenceValues values;
  for (const auto& [key, value] : document.items()) {
    if (!value.is_string()) throw PreferencesFileError("the value of \"" + key + "\" is not a string");
    values.emplace(key, value.get<std::string>());
  }
  return values;
}

std::string FormatPreferencesText(const PreferenceValues& values) {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, value] : values) document[key] = value;
  return document.dump(2) + "\n";
}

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

// --- store ---------------------------------------------------------------------

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(fs::path folder, OpenMode mode)
    : folder_(std::move(folder)), file_(folder_ / kFileName), mode_(mode), fileBacked_(true) {}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const fs::path& folder, OpenMode mode) {
  std::unique_ptr<PreferenceStore> store(new PreferenceStore(folder, mode));
  store->Load();
  return store;
}

// After a failed write Flush does nothing until the next change, so a tool's
// failure that was reported is never followed by a write nobody sees. The game
// was told only that the write is tried again: it tries once more as it closes,
// rather than lose the changes made since.
PreferenceStore::~PreferenceStore() {
  if (!dirty_) return;
  if (mode_ == OpenMode::Lenient) retryBlocked_ = false;
  Flush();
}

void PreferenceStore::Load() {
  std::optional<FolderLock> lock;
  if (mode_ == OpenMode::Lenient) {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) {
      FallBackToMemory("Data folder " + folder_.string() + " cannot be created (" + error.message() +
                       ")");
      return;
    }
    if (::access(folder_.c_str(), W_OK | X_OK) != 0) {
      FallBackToMemory("Data folder " + folder_.string() + " cannot be written (" +
                       ErrnoText(errno) + ")");
      return;
    }
    // Without the lock another writer may be mid-write, so its temporary file
    // stays; a later start sweeps it.
    try {
      lock.emplace(folder_);
    } catch (const PreferencesAccessError& e) {
      Log::Warning("Preferences in " + folder_.string() + " are read without the lock (" + e.what() + ")");
    }
  }

  std::optional<std::string> text;
  fs::path target;
  try {
    target = ResolveLinks(file_);
    if (lock) SweepLeftovers(target);
    text = ReadStoreFile(target);
  } catch (const PreferencesAccessError& e) {
    if (mode_ == OpenMode::Strict)
      throw PreferencesAccessError("cannot read " + file_.string() + ": " + e.what());
    FallBackToMemory("Preferences file " + file_.string() + " cannot be read (" + e.what() + ")");
    return;
  } catch (const PreferencesFileError& e) {
    if (mode_ == OpenMode::Strict)
      throw PreferencesFileError(file_.string() + " is damaged: " + e.what());
    SetAside(target, e.what(), "starting with no saved values");
    return;
  }
  if (!text) return;
  try {
    values_ = ParsePreferencesText(*text);
  } catch (const PreferencesFileError& e) {
    if (mode_ == OpenMode::Strict)
      throw PreferencesFileError(file_.string() + " is damaged: " + e.what());
    SetAside(target, e.what(), "starting with no saved values");
  }
}

// Under the lock no living writer is between making its temporary file and
// renaming it, so every temporary file left is a dead writer's.
void PreferenceStore::SweepLeftovers(const fs::path& target) const {
  for (const fs::path& file : {file_, target}) {
    const std::string prefix = file.filename().string() + kTemporarySuffix;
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
  const std::string base = damaged.string() + ".damaged-" + UtcTimestamp();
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
  if (it != values_.end()) {
    if (it->second == value) return;
    it->second = value;
  } else {
    values_.emplace(std::string(key), std::string(value));
  }
  MarkChanged(key);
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

bool PreferenceStore::Flush() {
  if (!dirty_) return true;
  if (!fileBacked_) {
    changed_.clear();
    dirty_ = false;
    return true;
  }
  if (retryBlocked_) return false;
  try {
    WriteMerged();
  } catch (const std::exception& e) {  // the store's own errors, and memory
    return WriteFailed(e.what());
  }
  changed_.clear();
  dirty_ = false;
  if (failing_ && fileBacked_)
    Log::Info("Preferences file " + file_.string() + " is written again");
  failing_ = false;
  lastWriteError_.clear();
  return true;
}

bool PreferenceStore::WriteFailed(const std::string& why) {
  lastWriteError_ = why;
  retryBlocked_ = true;
  if (mode_ == OpenMode::Lenient) {
    const std::string what = "Preferences file " + file_.string() + " cannot be written (" + why + ")";
    if (!FolderUsable(folder_)) {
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

void PreferenceStore::WriteMerged() {
  std::error_code folderError;
  fs::create_directories(folder_, folderError);
  if (folderError) throw PreferencesAccessError("cannot create the folder: " + folderError.message());
  const FolderLock lock(folder_);

  // The file as it is now, under the lock: another process may have written it
  // since this store read it.
  const fs::path target = ResolveLinks(file_);
  struct stat existing {};
  bool exists = false;
  PreferenceValues onDisk;
  PreferenceValues merged;
  try {
    if (std::optional<std::string> text = ReadStoreFile(target, &existing)) {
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
  ReplaceFile(target, FormatPreferencesText(merged), exists ? &existing : nullptr);
}

}  // namespace engine
