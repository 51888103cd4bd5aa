#pragma once
// The preference store's dealings with the file system: reading the file
// safely, following its links, and replacing it atomically. Everything here
// throws PreferencesAccessError (the file system refused) or
// PreferencesFileError (what is there is not a preference file).

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine::prefs {

inline constexpr const char* kTemporarySuffix = ".tmp-";

std::string ErrnoText(int error);

// Reads the store's file; nothing when it does not exist (a link to nothing
// included: the next write makes its target). Anything but a regular file of
// at most `maxSize` bytes is damage, found without reading it: a FIFO would
// block and a device could be endless. `found` receives the file's status.
std::optional<std::string> ReadStoreFile(const std::filesystem::path& path, std::uintmax_t maxSize,
                                         struct stat* found = nullptr);

// The file a name stands for: symbolic links are followed to their target, so
// that a write replaces the target and the link stays.
std::filesystem::path ResolveLinks(const std::filesystem::path& file);

// Files that root makes in a user's folder go to the folder's owner: else the
// user's game could not read or lock them afterwards. False with errno set on failure.
bool GiveToFolderOwnerWhenRoot(int fd, const std::filesystem::path& folder);

// Writes `text` to a fresh temporary file beside `target`, syncs it and renames
// it over `target`. A file that was there (`existing`) keeps its mode and owner.
void ReplaceFile(const std::filesystem::path& target, const std::string& text, const struct stat* existing);

// A folder the store can make files in.
bool FolderUsable(const std::filesystem::path& folder);

// Now, as 20261225T214500Z: the suffix of a damaged file set aside.
std::string UtcTimestamp();

}  // namespace engine::prefs
