#pragma once
// Where the control interface's `tap` and `drag` requests land on screen.
//
//   targets.cpp             the names: places ("cell:N", "bottom:N", "store:N",
//                           "trash") and tap targets ("buy", "pause", ...)
//   board_places.cpp        a place's screen point
//   interface_targets.cpp   a tap target's screen point
//
// Until a part exists, its resolver refuses with "... is not shown".

#include <optional>
#include <string>

#include "engine/engine.hpp"
#include "engine/math.hpp"

namespace control {

struct Place {
  enum class Kind { Cell, Bottom, Store, Trash };
  Kind kind = Kind::Cell;
  int index = 0;     // 0 for the trash
  std::string text;  // as the request named it
};

// Reads "cell:N", "bottom:N", "store:N" or "trash"; nullopt for anything else.
std::optional<Place> ParsePlace(const std::string& text);

// True for the names a `tap` may use (whether or not shown at the moment).
bool IsTapTarget(const std::string& target);

// The screen point (pixels, origin top-left) at the centre of `place`, through the
// main camera. With `needGear`, a place with no gear to pick is refused. On
// refusal: nullopt, and `error` says why in one sentence.
std::optional<engine::Vector2> PlaceScreenPoint(engine::Engine& engine, const Place& place, bool needGear,
                                                std::string& error);

// Where a drag that picked the gear at `from` lets go over `to`: the centre of
// the place, or for a big weapon gear dropped on a cell, the centre of the 2 x 2
// block whose top-left cell that is (a big gear lands on the block it is let go
// over). Refusals as for PlaceScreenPoint.
std::optional<engine::Vector2> DropScreenPoint(engine::Engine& engine, const Place& from, const Place& to,
                                               std::string& error);

// The screen point at the centre of a tap target that is shown and interactable;
// nullopt with `error` otherwise.
std::optional<engine::Vector2> TapTargetScreenPoint(engine::Engine& engine, const std::string& target,
                                                    std::string& error);

}  // namespace control
