#pragma once
// `gearsiege autoplay`: the bot plays the real game headless (or in a window with
// --watch) through the control interface, printing a line per wave and a table
// per level.
//
//   gearsiege autoplay [--levels N] [--level L] [--each-level] [--seed S] [--seeds N] [--data-dir DIR]
//                      [--report FILE.json] [--chart FILE.svg] [--record FILE]
//                      [--watch] [--no-buy]

#include <CLI/CLI.hpp>
#include <iosfwd>

// Registers the command. It runs inside parsing and ends it with its exit status:
// 0 when the levels were played, 1 when a level would not end, 2 for a usage error.
void AddAutoplayCommand(CLI::App& app);

// One level played headless from a fresh start, as `make run` does without a
// display: the wave lines and the table go to `out`, then the path of a picture
// of the last frame. Returns the exit status.
int PlayOneLevelHeadless(std::ostream& out);
