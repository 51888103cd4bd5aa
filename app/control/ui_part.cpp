// The snapshot's "ui" key and the events it notices. The interface issue (16) fills
// this in from its components; until they are in the scene it reads null.

#include "control/observer.hpp"

namespace control {

namespace {

class UiPart : public ObserverPart {
 public:
  void Snapshot(engine::Engine& /*engine*/, Observer& /*observer*/, nlohmann::json& state) override { state["ui"] = nullptr; }
};

}  // namespace

std::unique_ptr<ObserverPart> MakeUiPart() { return std::make_unique<UiPart>(); }

}  // namespace control
