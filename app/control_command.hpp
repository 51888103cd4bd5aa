#pragma once
// `gearsiege control`: the real game, headless, driven by JSON-lines requests on
// standard input and answering on standard output (logs go to standard error).
//
//   gearsiege control [--data-dir DIR] [--seed S] [--fixed-delta SECONDS] [--size WxH] [--record FILE]
//   gearsiege control --replay FILE      plays a recording back, prints the final snapshot

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

// Registers the command. Like `save`, it runs inside parsing and ends it with its
// exit status: 0 when standard input closes or after `quit`, 2 for a usage error.
void AddControlCommand(CLI::App& app, const std::optional<std::string>& gameDataDir);
