#pragma once
// Files the program writes where a person asked (pictures, reports, recordings):
// always regular files, opened without blocking, so a FIFO, a device or a folder
// in their place is refused with a reason instead of hanging or being written.

#include <string>

namespace engine {

enum class OutputCreation {
  // Replaces what is at `path` (through a symbolic link the person made) or makes it.
  ReplaceOrCreate,
  // Makes a new file: never follows a link, never opens what is already there.
  CreateNew,
};

// The open descriptor (close it yourself), or -1 with `error` saying why
// ("is a FIFO, not a regular file", "Permission denied", ...).
int OpenOutputFile(const std::string& path, OutputCreation creation, std::string& error);

// Whether `path` can be written as an output, looked at without opening it: an
// existing regular file that can be written, or a new name in a folder that can.
bool CheckOutputFile(const std::string& path, std::string& error);

// Writes all of `text` to `fd`; false with `error` set on a failed write.
bool WriteAllTo(int fd, const std::string& text, std::string& error);

// Opens, writes and closes: false with `error` set when any step failed.
bool WriteOutputFile(const std::string& path, const std::string& text, std::string& error,
                     OutputCreation creation = OutputCreation::ReplaceOrCreate);

}  // namespace engine
