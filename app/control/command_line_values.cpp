/*
 * Turns option texts into checked values, and refuses a bad one with an error line that quotes it
 * and states the limits. The number readers share one strict rule: the whole text must be the
 * number, with nothing left over. Whole numbers are parsed into a wider type, tested against their
 * range and only then narrowed. The size and file checks also stand alone, and the readers and
 * checks here build on them, so the limits are worded in one place.
 */
#include "control/command_line_values.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "engine/output_file.hpp"

namespace command_line {

namespace {

// from_chars stops at the first character it cannot use, so the end pointer has to be compared:
// "12x" parses as 12 but is refused. Leading spaces and a plus sign are refused too, a value too
// large for T sets the error code, and an unsigned T takes no minus sign.
template <typename T>
bool WholeFrom(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

}  // namespace

std::optional<int> ReadFrames(const std::string& text, std::string& error) {
  long long frames = 0;
  if (!WholeFrom(text, frames) || frames < 1 || frames > kMaxFrames) {
    error = "--frames wants a whole number from 1 to " + std::to_string(kMaxFrames) + ", not '" + text + "'";
    return std::nullopt;
  }
  return static_cast<int>(frames);
}

std::optional<int> ReadCount(const std::string& option, const std::string& text, int low, int high, std::string& error) {
  long long value = 0;
  if (!WholeFrom(text, value) || value < low || value > high) {
    error = option + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
            text + "'";
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::optional<uint32_t> ReadSeed(const std::string& text, std::string& error) {
  unsigned long long seed = 0;
  if (!WholeFrom(text, seed) || seed > std::numeric_limits<uint32_t>::max()) {
    error = "--seed wants a whole number from 0 to " + std::to_string(std::numeric_limits<uint32_t>::max()) +
            ", not '" + text + "'";
    return std::nullopt;
  }
  return static_cast<uint32_t>(seed);
}

std::optional<double> ReadFixedDelta(const std::string& text, std::string& error) {
  double delta = 0.0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, delta);
  // from_chars reads "nan" and "inf" too; both are refused by the range test.
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(delta) || !(delta > 0.0) ||
      delta > kMaxFixedDelta) {
    error = "--fixed-delta wants seconds per frame, more than 0 and at most 1, not '" + text + "'";
    return std::nullopt;
  }
  return delta;
}

bool CheckSize(int64_t width, int64_t height, std::string& error) {
  // The sides are tested before the product, so the multiplication cannot overflow. The area limit
  // matters on its own: 8192 x 8192 passes both side tests but is 67,108,864 pixels and is
  // refused.
  if (width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide || width * height > kMaxPixels) {
    error = "each side from " + std::to_string(kMinSide) + " to " + std::to_string(kMaxSide) + " pixels and at most " +
            std::to_string(kMaxPixels) + " pixels in all, which the renderer can draw";
    return false;
  }
  return true;
}

std::optional<Size> ReadSize(const std::string& text, std::string& error) {
  Size size;
  const size_t x = text.find('x');
  // Splits at the first x: "540x960" gives "540" and "960". In "1x2x3" the second part is "2x3",
  // which WholeFrom refuses.
  const bool read = x != std::string::npos && WholeFrom(text.substr(0, x), size.width) &&
                    WholeFrom(text.substr(x + 1), size.height);
  std::string limits;
  if (!read || !CheckSize(size.width, size.height, limits)) {
    // Called with a size that always fails, just to fill `limits`: when the text could not be
    // read, the check above never ran and left it empty.
    CheckSize(0, 0, limits);
    error = "--size wants WIDTHxHEIGHT (such as 540x960), " + limits + ", not '" + text + "'";
    return std::nullopt;
  }
  return size;
}

bool CheckScreenshotFile(const std::string& path, std::string& error) {
  const std::filesystem::path file(path);
  // The comparison is exact, so "shot.PNG" is refused, and so is a file named just ".png", which
  // has no extension.
  if (file.extension() != ".png") {
    error = "wants a file name ending in .png, not '" + path + "'";
    return false;
  }
  return CheckWritableFile(path, error);
}

bool CheckWritableFile(const std::string& path, std::string& error) {
  std::string why;
  if (!engine::CheckOutputFile(path, why)) {
    error = "cannot be written: '" + path + "' " + why;
    return false;
  }
  return true;
}

}  // namespace command_line
