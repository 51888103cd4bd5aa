/*
 * Reads a whole file under a size limit, follows symbolic links by hand, and replaces a file by
 * way of a synced temporary one. Callers resolve links first and use the resulting path for both
 * reading and replacing, because a rename onto a link would replace the link itself. The status
 * gained while reading goes on to ReplaceFile, which copies owner and mode from it. Refused system
 * calls and unsuitable files raise different exceptions, and the store reacts differently to each.
 */
#include "file_access.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/preferences.hpp"

namespace engine::prefs {

namespace fs = std::filesystem;

namespace {

// Ends loops such as a link to b and b back to a. A chain of 39 links resolves; one of 40 throws.
constexpr int kMaxLinkHops = 40;

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Whole mebibytes are shown as such: 4194304 reads "4 MiB", while 1500000 stays in bytes.
std::string TooLarge(std::uintmax_t maxSize) {
  return maxSize >= (1u << 20) && maxSize % (1u << 20) == 0
             ? "larger than " + std::to_string(maxSize >> 20) + " MiB"
             : "larger than " + std::to_string(maxSize) + " bytes";
}

}  // namespace

std::string ErrnoText(int error) { return std::strerror(error); }

std::optional<std::string> ReadStoreFile(const fs::path& path, std::uintmax_t maxSize, struct stat* found) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw PreferencesAccessError(ErrnoText(errno));
  }
  if (!S_ISREG(info.st_mode)) throw PreferencesFileError(std::string("it is ") + KindOfFile(info.st_mode));
  if (static_cast<std::uintmax_t>(info.st_size) > maxSize) throw PreferencesFileError(TooLarge(maxSize));

  // O_NONBLOCK keeps the open from hanging if a FIFO has taken the name since the check above, and
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw PreferencesAccessError(ErrnoText(errno));
  }
  // Closes the descriptor on every way out, the throws below included.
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
    if (text.size() > maxSize) throw PreferencesFileError(TooLarge(maxSize));  // still growing
  }
  // Filled only on success, and from fstat, so it describes the file that was really read.
  if (found) *found = info;
  return text;
}

fs::path ResolveLinks(const fs::path& file) {
  fs::path current = file;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    // A missing name is returned as it is, so a link to nothing resolves to the target it names.
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    // Some file systems report size 0 for a link, hence PATH_MAX. The extra byte reveals a cut-off
    // target: if readlink fills the whole buffer, the text may be incomplete and is not used.
    std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) return current;
    const fs::path next(std::string(target.data(), static_cast<size_t>(length)));
    // A relative target counts from the link's own folder: /a/b pointing to c/d becomes /a/c/d.
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  throw PreferencesAccessError("too many levels of symbolic links");
}

bool GiveToFolderOwnerWhenRoot(int fd, const fs::path& folder) {
  if (::geteuid() != 0) return true;
  struct stat owner {};
  if (::stat(folder.c_str(), &owner) != 0) return false;
  return ::fchown(fd, owner.st_uid, owner.st_gid) == 0;
}

void ReplaceFile(const fs::path& target, const std::string& text, const struct stat* existing) {
  const fs::path folder = target.parent_path();
  // A fresh name per write (mkostemp), so two writers never share a temporary file
  // and nothing already in the folder is followed or overwritten.
  std::string temporary = target.string() + kTemporarySuffix + "XXXXXX";
  // Writes the real name over the XXXXXX in place, so temporary is the actual path from here on.
  // The file starts with mode 0600 and keeps it when there is no existing file to copy from.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) throw PreferencesAccessError("cannot create a temporary file: " + ErrnoText(errno));
  // Takes the error as an argument because close and unlink may change errno. It always throws, so
  // no step after a failure runs.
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
    // Comes after fchown, which can clear the set-user-ID and set-group-ID bits.
    if (::fchmod(fd, existing->st_mode & 07777) != 0) fail("keeping the mode", errno);
  } else if (!GiveToFolderOwnerWhenRoot(fd, folder)) {
    fail("giving the new file to the folder's owner", errno);
  }

  size_t written = 0;
  while (written < text.size()) {
    // A write may take only part of the text: if 4096 of 10000 bytes go out, the next round starts
    // at byte 4096.
    const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      fail("write", errno);
    }
    written += static_cast<size_t>(put);
  }
  // The data must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd) != 0) fail("sync", errno);
  // Does not go through fail, which would close the descriptor a second time.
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
  // The target already holds the new text here, so a folder that cannot be opened is not reported
  // as a failed write.
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}

// Making or renaming an entry needs both write and search permission on the folder.
bool FolderUsable(const fs::path& folder) {
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Resolution is one second, so two calls can return the same text; a caller that needs a unique
// name has to add to it.
std::string UtcTimestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

}  // namespace engine::prefs
