#pragma once
// The values of the command line that the game and `control` share, read by hand
// so that a usage error is one short line naming the option and what it accepts.
// Each reader returns the value, or nullopt with `error` set to that line.

#include <cstdint>
#include <optional>
#include <string>

namespace command_line {

inline constexpr int kMaxFrames = 10'000'000;
inline constexpr double kMaxFixedDelta = 1.0;  // seconds per frame
inline constexpr int kMinSide = 16;
inline constexpr int kMaxSide = 16384;

struct Size {
  int width = 540;
  int height = 960;
};

std::optional<int> ReadFrames(const std::string& text, std::string& error);
// A whole number from `low` to `high` for `option` (its name, for the error line).
std::optional<int> ReadCount(const std::string& option, const std::string& text, int low, int high, std::string& error);
// A file that can be written (its folder exists); checked before the run starts.
// `error` is the reason without the option's name.
bool CheckWritableFile(const std::string& path, std::string& error);
std::optional<uint32_t> ReadSeed(const std::string& text, std::string& error);
std::optional<double> ReadFixedDelta(const std::string& text, std::string& error);
std::optional<Size> ReadSize(const std::string& text, std::string& error);
// A .png file whose folder exists and which can be written; checked before any
// frame runs. `error` is the reason without the option's name.
bool CheckScreenshotFile(const std::string& path, std::string& error);

}  // namespace command_line
