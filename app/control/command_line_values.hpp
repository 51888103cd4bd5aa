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
// What the renderer draws: its offscreen target is multisampled with a depth
// buffer, about 44 bytes a pixel, so 8K screens fit and nothing far beyond.
inline constexpr int kMaxSide = 8192;
inline constexpr int64_t kMaxPixels = int64_t{1} << 25;  // 33,554,432: 7680 x 4320 fits

struct Size {
  int width = 540;
  int height = 960;
};

std::optional<int> ReadFrames(const std::string& text, std::string& error);
// A whole number from `low` to `high` for `option` (its name, for the error line).
std::optional<int> ReadCount(const std::string& option, const std::string& text, int low, int high, std::string& error);
// A file that can be written: an existing regular file, or a new name in a
// folder that exists. Looked at without opening it, so a FIFO is refused rather
// than waited on; checked before the run starts. `error` is the reason without
// the option's name.
bool CheckWritableFile(const std::string& path, std::string& error);
std::optional<uint32_t> ReadSeed(const std::string& text, std::string& error);
std::optional<double> ReadFixedDelta(const std::string& text, std::string& error);
std::optional<Size> ReadSize(const std::string& text, std::string& error);
// A screen size the renderer draws; `error` says the limits otherwise.
bool CheckSize(int64_t width, int64_t height, std::string& error);
// A .png file whose folder exists and which can be written; checked before any
// frame runs. `error` is the reason without the option's name.
bool CheckScreenshotFile(const std::string& path, std::string& error);

}  // namespace command_line
