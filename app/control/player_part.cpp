// The snapshot's "player" key and the events it notices. The combat issue (14) fills
// this in from its components; until they are in the scene it reads null.

#include "control/observer.hpp"

namespace control {

namespace {

class PlayerPart : public ObserverPart {
 public:
  void Snapshot(engine::Engine& /*engine*/, Observer& /*observer*/, nlohmann::json& state) override { state["player"] = nullptr; }
};

}  // namespace

std::unique_ptr<ObserverPart> MakePlayerPart() { return std::make_unique<PlayerPart>(); }

}  // namespace control
