#pragma once
// The game's saved values from the command line, and the game's own preference
// store in its data folder.
//
//   gearsiege save --data-dir DIR list
//   gearsiege save --data-dir DIR get [--raw] KEY
//   gearsiege save --data-dir DIR set [--raw] KEY VALUE
//   gearsiege save --data-dir DIR delete KEY

#include <CLI/CLI.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class PreferenceStore;
}

// Registers the `save` command. It runs inside parsing and ends it with its exit
// code: 0, or 2 when the key is missing, the value or the file is damaged, or the
// change cannot be written (nothing is changed then). Without its own --data-dir
// it uses `gameDataDir` (the top-level option).
void AddSaveCommand(CLI::App& app, const std::optional<std::string>& gameDataDir);

// Parses the command line and runs the command it names (save, control).
// Returns the exit code when parsing ended the process (help, version, a usage
// error, a command), nothing when the game should run. A usage error is one line
// on standard error and 2, like any failure of the save command.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv);

// The game's preference store in its data folder: `dataDir`, else
// $GEARSIEGE_DATA_DIR, else $XDG_DATA_HOME/gearsiege, else ~/.local/share/gearsiege.
// When no folder can be used the game says so once and keeps its values in memory.
std::unique_ptr<engine::PreferenceStore> OpenGamePreferences(const std::optional<std::string>& dataDir);

// The stored texts in the game's data folder (chosen as above), read as they are:
// nothing is made, renamed or written. Throws when they cannot be read.
std::map<std::string, std::string, std::less<>> ReadGameSavedTexts(const std::optional<std::string>& dataDir);
