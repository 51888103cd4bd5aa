// The snapshot's "enemies" key and the events it notices. The combat issue (14) fills
// this in from its components; until they are in the scene it reads null.

#include "control/observer.hpp"

namespace control {

namespace {

class EnemiesPart : public ObserverPart {
 public:
  void Snapshot(engine::Engine& /*engine*/, Observer& /*observer*/, nlohmann::json& state) override { state["enemies"] = nullptr; }
};

}  // namespace

std::unique_ptr<ObserverPart> MakeEnemiesPart() { return std::make_unique<EnemiesPart>(); }

}  // namespace control
