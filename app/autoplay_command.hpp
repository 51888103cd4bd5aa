#pragma once
// `gearsiege autoplay`: the bot plays the real game headless (or in a window with
// --watch) through the control interface, printing a line per wave and a table
// per level.
//
//   gearsiege autoplay [--levels N] [--level L] [--each-level] [--seed S] [--seeds N] [--data-dir DIR]
//                      [--report FILE.json] [--chart FILE.svg] [--record FILE]
//                      [--watch] [--no-buy]

#include <CLI/CLI.hpp>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

// Registers the command. It runs inside parsing and ends it with its exit status:
// 0 when the levels were played, 1 when a level would not end or an output could
// not be written, 2 for a usage error, 128 + the signal when one stopped the run
// (its table says so).
void AddAutoplayCommand(CLI::App& app);

// One level played headless, as `make run` does without a display: on `seed`,
// from the saves in `dataDir` when one is named (else a new player, in memory).
// The wave lines and the table go to `out`, then the path of a picture of the
// last frame, in a fresh folder of its own. Returns the exit status.
int PlayOneLevelHeadless(std::ostream& out, uint32_t seed, const std::optional<std::string>& dataDir);
