#include "folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "engine/preferences.hpp"
#include "file_access.hpp"

namespace engine::prefs {

namespace {

// How long a write waits for another process's write to end. Writes take
// milliseconds; a holder that keeps the lock this long has hung.
constexpr auto kLockPatience = std::chrono::seconds(3);

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, Wait wait) {
  const std::filesystem::path path = folder / PreferenceStore::kLockFileName;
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
  // Never a blocking wait: a writer that hangs while holding the lock must not
  // hang anything with it.
  const auto deadline =
      std::chrono::steady_clock::now() + (wait == Wait::Patiently ? kLockPatience : std::chrono::seconds(0));
  auto pause = std::chrono::microseconds(100);
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) {
      ::close(fd_);
      throw PreferencesAccessError("cannot lock the data folder: " + ErrnoText(error));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd_);
      throw LockBusyError(wait == Wait::Patiently ? "another process has held the data folder's lock for over " +
                                                        std::to_string(kLockPatience.count()) + " s"
                                                  : "another process holds the data folder's lock");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(4000));
  }
}

FolderLock::~FolderLock() { ::close(fd_); }

}  // namespace engine::prefs
