// Where a tap target is on screen: the centre of its button, while it is shown
// and interactable. The interface issue (16) fills this in from UIManager's
// buttons and cards; until then no target is shown.

#include "control/targets.hpp"

namespace control {

std::optional<engine::Vector2> TapTargetScreenPoint(engine::Engine& /*engine*/, const std::string& target,
                                                    std::string& error) {
  error = "target '" + target + "' is not shown";
  return std::nullopt;
}

}  // namespace control
