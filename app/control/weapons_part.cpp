// The snapshot's "weapons" key and the events it notices. The combat issue (14) fills
// this in from its components; until they are in the scene it reads null.

#include "control/observer.hpp"

namespace control {

namespace {

class WeaponsPart : public ObserverPart {
 public:
  void Snapshot(engine::Engine& /*engine*/, Observer& /*observer*/, nlohmann::json& state) override { state["weapons"] = nullptr; }
};

}  // namespace

std::unique_ptr<ObserverPart> MakeWeaponsPart() { return std::make_unique<WeaponsPart>(); }

}  // namespace control
