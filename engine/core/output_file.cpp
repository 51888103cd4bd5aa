/*
 * Opens, checks and writes regular files for output; failures come back as false or -1 with a
 * short text in `error`, which does not hold the path. WriteOutputFile opens through
 * OpenOutputFile, passes the descriptor to WriteAllTo and closes it. CheckOutputFile only asks
 * whether a path looks writable and creates nothing, so a later open can still fail.
 */
#include "engine/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace engine {

namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISCHR(mode)) return "is a character device";
  if (S_ISBLK(mode)) return "is a block device";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a file";
}

std::string NotRegular(mode_t mode) { return KindOf(mode) + ", not a regular file"; }

}  // namespace

int OpenOutputFile(const std::string& path, OutputCreation creation, std::string& error) {
  if (path.empty()) {
    error = "no file name";
    return -1;
  }
  // O_NONBLOCK: opening a FIFO would otherwise wait for a reader forever.
  int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // O_TRUNC is left out on purpose: nothing may be emptied before the opened file has proved to be
  // a regular one.
  if (creation == OutputCreation::CreateNew) flags |= O_EXCL | O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    // Saved first, since the stat below may overwrite errno.
    const int why = errno;
    struct stat info {};
    if ((why == ENXIO || why == EISDIR || why == EWOULDBLOCK) && ::stat(path.c_str(), &info) == 0)
      error = NotRegular(info.st_mode);
    else if (why == EEXIST || why == ELOOP)
      error = "is there already";
    else
      error = std::strerror(why);
    return -1;
  }
  struct stat info {};
  // Asks the descriptor, not the path, so the answer concerns the file really opened. A device, or
  // a FIFO that has a reader, opens without error and is turned away here.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = ::fstat(fd, &info) == 0 ? NotRegular(info.st_mode) : std::strerror(errno);
    ::close(fd);
    return -1;
  }
  // A regular file: writes may block as usual, and what was there goes.
  const int status = ::fcntl(fd, F_GETFL);
  // Truncation comes last: if changing the flags fails, the old content is still there.
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool CheckOutputFile(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "no file name";
    return false;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      error = NotRegular(info.st_mode);
      return false;
    }
    if (::access(path.c_str(), W_OK) != 0) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  }
  if (errno != ENOENT) {
    error = std::strerror(errno);
    return false;
  }
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare name such as "out.txt" has no parent part, so the current folder is checked.
  if (folder.empty()) folder = ".";
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = "its folder does not exist";
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error = "its folder cannot be written";
    return false;
  }
  return true;
}

bool WriteAllTo(int fd, const std::string& text, std::string& error) {
  size_t done = 0;
  while (done < text.size()) {
    // A write may take only part: if 4 of 10 bytes went out, the next call starts at offset 4 with
    // 6 left.
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

bool WriteOutputFile(const std::string& path, const std::string& text, std::string& error,
                     OutputCreation creation) {
  const int fd = OpenOutputFile(path, creation, error);
  if (fd < 0) return false;
  bool ok = WriteAllTo(fd, text, error);
  // Closing can report a late write error; it counts only if no earlier error is already in
  // `error`.
  if (::close(fd) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  return ok;
}

}  // namespace engine
