/*
 * Judges the names in tap and drag requests by their spelling alone, without the engine, so a name
 * accepted here can still be refused when its screen point is looked up.
 */
#include "control/targets.hpp"

#include <array>
#include <charconv>
#include <string_view>

namespace control {

namespace {

constexpr std::array<std::string_view, 12> kTapTargets = {
    "buy", "pause", "resume", "sound", "music", "win_close", "lose_close",
    "card:0", "card:1", "card:2", "chest_close", "store_close",
};

}  // namespace

std::optional<Place> ParsePlace(const std::string& text) {
  if (text == "trash") return Place{Place::Kind::Trash, 0, text};
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string_view kind(text.data(), colon);
  Place place;
  place.text = text;
  if (kind == "cell") {
    place.kind = Place::Kind::Cell;
  } else if (kind == "bottom") {
    place.kind = Place::Kind::Bottom;
  } else if (kind == "store") {
    place.kind = Place::Kind::Store;
  } else {
    return std::nullopt;
  }
  const char* begin = text.data() + colon + 1;
  const char* end = text.data() + text.size();
  if (begin == end) return std::nullopt;
  // The number must fill the rest of the text: "cell:3x" stops before the end, "cell:+3" does not
  // start a number, and one too big for an int sets an error code. "cell:-1" does parse, hence the
  // test for negatives.
  const auto parsed = std::from_chars(begin, end, place.index);
  if (parsed.ec != std::errc() || parsed.ptr != end || place.index < 0) return std::nullopt;
  return place;
}

bool IsTapTarget(const std::string& target) {
  for (std::string_view name : kTapTargets)
    if (name == target) return true;
  return false;
}

}  // namespace control
