// The snapshot's "weapons" key: weapons in flight, and the idle copies in each
// weapon type's pool.

#include <string>

#include "Concretes/WeaponPoolManager.hpp"
#include "data/content_tables.hpp"
#include "control/observer.hpp"

namespace control {

namespace {

class WeaponsPart : public ObserverPart {
 public:
  void Snapshot(engine::Engine& /*engine*/, Observer& /*observer*/, nlohmann::json& state) override {
    bool any = false;
    size_t inFlight = 0;
    nlohmann::json pooled = nlohmann::json::object();
    for (const content::WeaponRow& weapon : content::Tables().weapons) {
      const WeaponPoolManager* pool = WeaponPoolManager::GetPoolManager(weapon.type);
      if (!pool) continue;
      any = true;
      // Every copy stays a child of its pool, in flight or idle.
      const size_t copies = pool->transform().ChildCount();
      const size_t idle = pool->IdleCount();
      inFlight += copies > idle ? copies - idle : 0;
      pooled[weapon.name] = idle;
    }
    if (!any) {
      state["weapons"] = nullptr;
      return;
    }
    state["weapons"] = {{"inFlight", inFlight}, {"pooled", std::move(pooled)}};
  }
};

}  // namespace

std::unique_ptr<ObserverPart> MakeWeaponsPart() { return std::make_unique<WeaponsPart>(); }

}  // namespace control
