// The snapshot's "player" key (the character's health and place) and the
// `throw` events of its throws.

#include <string>

#include "Concretes/CombatEvents.hpp"
#include "Concretes/PlayerController.hpp"
#include "data/content_tables.hpp"
#include "control/observer.hpp"

namespace control {

namespace {

class PlayerPart : public ObserverPart {
 public:
  // The handler holds a pointer to the observer's event log. The observer declares its log before
  // its parts, so the parts are destroyed first and the log is still there when the handler is
  // removed; left in place, a later throw would write to a dead log.
  ~PlayerPart() override { CombatEvents::Thrown = nullptr; }

  void SceneLoaded(engine::Engine& /*engine*/, Observer& observer) override {
    EventLog* events = &observer.Events();
    CombatEvents::Thrown = [events](WeaponType weapon, int32_t count) {
      events->Add("throw", {{"weapon", std::string(content::WeaponName(weapon))}, {"count", count}});
    };
  }

  void Snapshot(engine::Engine& /*engine*/, Observer& /*observer*/, nlohmann::json& state) override {
    // Without a player the key is still written, as null, so readers can rely on its presence.
    const PlayerController* player = PlayerController::Instance();
    if (!player) {
      state["player"] = nullptr;
      return;
    }
    const engine::Vector3 p = player->transform().Position();
    state["player"] = {{"health", player->Health()}, {"maxHealth", player->MaxHealth()}, {"x", p.x}, {"y", p.y}};
  }
};

}  // namespace

std::unique_ptr<ObserverPart> MakePlayerPart() { return std::make_unique<PlayerPart>(); }

}  // namespace control
