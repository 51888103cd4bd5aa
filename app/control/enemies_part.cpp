// The snapshot's "enemies" key (every enemy in play, dying ones included) and
// the events of hits on them: `hit`, `poison`, `instant_kill`, `enemy_killed`.

#include <string>

#include "Concretes/CombatEvents.hpp"
#include "Concretes/EnemyController.hpp"
#include "Concretes/EnemySpawner.hpp"
#include "data/content_tables.hpp"
#include "control/observer.hpp"

namespace control {

namespace {

// The template an enemy was made from: its index in the spawner's list, or -1.
int TemplateIndex(const engine::SceneObject& enemy) {
  // Enemies are matched to templates by object name, and the first template with that name wins.
  // Without a spawner, or with no match, the answer is -1.
  const EnemySpawner* spawner = EnemySpawner::Instance();
  if (!spawner) return -1;
  const auto& prefabs = spawner->EnemyPrefabs();
  for (size_t i = 0; i < prefabs.size(); ++i)
    if (prefabs[i].prefab.name == enemy.Name()) return static_cast<int>(i);
  return -1;
}

const char* State(const EnemyController& enemy) {
  // Death is tested first, so an enemy that died while fighting reads as dying.
  if (enemy.IsDead()) return "dying";
  return enemy.HasMetPlayer() ? "fighting" : "walking";
}

// Hits arrive through the static callbacks in CombatEvents, which write to the event log as they
// are called; the snapshot instead reads the spawner's children afresh each time.
class EnemiesPart : public ObserverPart {
 public:
  // The callbacks hold a raw pointer to the observer and are static, so they would outlive this
  // part. Clearing them keeps a later hit from reaching an observer that may be gone.
  ~EnemiesPart() override {
    CombatEvents::Hit = nullptr;
    CombatEvents::Poisoned = nullptr;
    CombatEvents::InstantKill = nullptr;
    CombatEvents::EnemyKilled = nullptr;
  }

  // Runs at every scene load. Each callback is assigned rather than added, so a second load
  // replaces the first set and a hit is still logged once.
  void SceneLoaded(engine::Engine& /*engine*/, Observer& observer) override {
    Observer* o = &observer;
    CombatEvents::Hit = [o](WeaponType weapon, const EnemyController& target, int32_t damage, bool critical) {
      o->Events().Add("hit", {{"weapon", std::string(content::WeaponName(weapon))},
                              {"target", o->EnemyId(target.sceneObject())},
                              {"damage", damage},
                              {"critical", critical}});
    };
    // Poison damage has its own event, without a weapon or a critical flag.
    CombatEvents::Poisoned = [o](const EnemyController& target, int32_t damage) {
      o->Events().Add("poison", {{"target", o->EnemyId(target.sceneObject())}, {"damage", damage}});
    };
    CombatEvents::InstantKill = [o](const EnemyController& target) {
      o->Events().Add("instant_kill", {{"target", o->EnemyId(target.sceneObject())}});
    };
    // The template is looked up at the moment of death, while the enemy object is still there to
    // give its name.
    CombatEvents::EnemyKilled = [o](const EnemyController& enemy) {
      o->Events().Add("enemy_killed", {{"id", o->EnemyId(enemy.sceneObject())}, {"template", TemplateIndex(enemy.sceneObject())}});
    };
  }

  // No spawner gives null, while a spawner without active enemies gives an empty array, so a
  // reader can tell the two apart.
  void Snapshot(engine::Engine& /*engine*/, Observer& observer, nlohmann::json& state) override {
    const EnemySpawner* spawner = EnemySpawner::Instance();
    if (!spawner) {
      state["enemies"] = nullptr;
      return;
    }
    nlohmann::json enemies = nlohmann::json::array();
    for (engine::Transform* child : spawner->transform().Children()) {
      engine::SceneObject& object = child->sceneObject();
      // Inactive children are left out. Dead enemies are not filtered, so one still active in the
      // scene is listed as dying.
      if (!object.ActiveInHierarchy()) continue;
      const EnemyController* enemy = object.GetComponent<EnemyController>().Get();
      // A child without an enemy controller is not an enemy and is passed over.
      if (!enemy) continue;
      const engine::Vector3 p = object.transform().Position();
      // The agent may be null; the speed is then null in the snapshot rather than 0.
      const engine::NavigationAgent* agent = enemy->Agent();
      enemies.push_back({{"id", observer.EnemyId(object)},
                         {"template", TemplateIndex(object)},
                         {"templateName", object.Name()},
                         {"health", enemy->Health()},
                         {"maxHealth", enemy->MaxHealth()},
                         {"speed", agent ? nlohmann::json(agent->Speed()) : nlohmann::json(nullptr)},
                         {"x", p.x},
                         {"y", p.y},
                         {"state", State(*enemy)}});
    }
    state["enemies"] = std::move(enemies);
  }
};

}  // namespace

std::unique_ptr<ObserverPart> MakeEnemiesPart() { return std::make_unique<EnemiesPart>(); }

}  // namespace control
