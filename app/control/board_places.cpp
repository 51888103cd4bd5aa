// Where a board place is on screen: the centre of its slot, seen through the main
// camera. The board issue (13) fills this in from SlotManager's slots; until then
// no place is shown.

#include "control/targets.hpp"

namespace control {

std::optional<engine::Vector2> PlaceScreenPoint(engine::Engine& /*engine*/, const Place& place, bool /*needGear*/,
                                                std::string& error) {
  error = "place '" + place.text + "' is not shown: the level has no board";
  return std::nullopt;
}

}  // namespace control
