#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "engine/utf8.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporarySuffix = ".tmp-";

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

// Reads a whole file; nothing when it does not exist.
std::optional<std::string> ReadWholeFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw PreferencesAccessError(ErrnoText(errno));
  }
  std::string text;
  char chunk[8192];
  while (true) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw PreferencesAccessError(ErrnoText(error));
    }
    if (got == 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return text;
}

std::string UtcTimestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

}  // namespace

// --- file format -------------------------------------------------------------

PreferenceValues ParsePreferencesText(std::string_view text) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text.begin(), text.end());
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

PreferenceStore::~PreferenceStore() {
  if (dirty_) Flush();
}

void PreferenceStore::Load() {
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
    // Temporary files of writes that a crash cut short; the file itself is whole.
    const std::string prefix = std::string(kFileName) + kTemporarySuffix;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error))
      if (it->path().filename().string().starts_with(prefix)) {
        std::error_code ignored;
        fs::remove(it->path(), ignored);
      }
  }

  std::optional<std::string> text;
  try {
    text = ReadWholeFile(file_);
  } catch (const PreferencesAccessError& e) {
    if (mode_ == OpenMode::Strict)
      throw PreferencesAccessError("cannot read " + file_.string() + ": " + e.what());
    FallBackToMemory("Preferences file " + file_.string() + " cannot be read (" + e.what() + ")");
    return;
  }
  if (!text) return;
  try {
    values_ = ParsePreferencesText(*text);
  } catch (const PreferencesFileError& e) {
    if (mode_ == OpenMode::Strict)
      throw PreferencesFileError(file_.string() + " is damaged: " + e.what());
    SetAside(e.what());
  }
}

void PreferenceStore::SetAside(const std::string& reason) {
  const std::string base = file_.string() + ".damaged-" + UtcTimestamp();
  fs::path aside = base;
  std::error_code error;
  for (int n = 2; fs::exists(aside, error); ++n) aside = base + "-" + std::to_string(n);
  if (::rename(file_.c_str(), aside.c_str()) != 0) {
    FallBackToMemory("Preferences file " + file_.string() + " is damaged (" + reason +
                     ") and cannot be set aside (" + ErrnoText(errno) + ")");
    return;
  }
  Log::Warning("Preferences file " + file_.string() + " is damaged (" + reason + "); set aside as " +
               aside.string() + "; starting with no saved values");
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
  dirty_ = true;
}

void PreferenceStore::DeleteKey(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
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
    dirty_ = false;
    return true;
  }
  try {
    WriteFile(FormatPreferencesText(values_));
  } catch (const PreferencesAccessError& e) {
    lastWriteError_ = e.what();
    if (mode_ == OpenMode::Lenient) {
      FallBackToMemory("Preferences file " + file_.string() + " cannot be written (" +
                       lastWriteError_ + ")");
      dirty_ = false;
    }
    return false;
  }
  dirty_ = false;
  lastWriteError_.clear();
  return true;
}

void PreferenceStore::WriteFile(const std::string& text) const {
  std::error_code folderError;
  fs::create_directories(folder_, folderError);
  if (folderError) throw PreferencesAccessError("cannot create the folder: " + folderError.message());

  // A fresh name per write (mkstemp), so two writers never share a temporary file
  // and nothing already in the folder is followed or overwritten.
  std::string temporary = file_.string() + kTemporarySuffix + "XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw PreferencesAccessError("cannot create a temporary file: " + ErrnoText(errno));
  auto fail = [&](const char* step, int error) {
    ::unlink(temporary.c_str());
    throw PreferencesAccessError(std::string(step) + ": " + ErrnoText(error));
  };

  size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      fail("write", error);
    }
    written += static_cast<size_t>(put);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    fail("sync", error);
  }
  if (::close(fd) != 0) fail("close", errno);
  if (::rename(temporary.c_str(), file_.c_str()) != 0) fail("rename", errno);

  // The rename itself is on disk only once the folder is synced.
  const int folderFd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}

}  // namespace engine
