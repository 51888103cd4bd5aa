// The snapshot's game-wide keys (frame, time, timeScale, scene, the balances and
// counters, upgrades, flow) and the events of the game controller and the
// spawner: the five static events, scene loads, spawned enemies, saved values,
// a won or lost level.

#include <memory>
#include <optional>

#include "Concretes/EnemySpawner.hpp"
#include "Concretes/GameManager.hpp"
#include "Concretes/TutorialManager.hpp"
#include "control/observer.hpp"
#include "engine/preferences.hpp"
#include "game_scenes.hpp"

namespace control {

namespace {

// Facts reach this part in two ways. The game's static events call the handlers below, which log
// at once and keep the flags `gearsTurning_` and `playerDied_`; AfterFrame finds what has no event
// of its own, spawned enemies and the end of a level, by comparing with what was kept at scene
// load.
class GamePart : public ObserverPart {
 public:
  GamePart() {
    GameManager::WaveStartAction.Add(this, &GamePart::WaveStarted);
    GameManager::WaveEndAction.Add(this, &GamePart::WaveEnded);
    GameManager::PlayerDieAction.Add(this, &GamePart::PlayerDied);
    GameManager::GearSpeedUpAction.Add(this, &GamePart::GearsSpedUp);
    GameManager::CoinUpdateAction.Add(this, &GamePart::CoinUpdated);
  }
  // Each Add in the constructor needs its Remove here, or the static events would keep calling a
  // destroyed part. The stored listener is removed through `store_`, so the preference store must
  // still exist at this point.
  ~GamePart() override {
    GameManager::WaveStartAction.Remove(this, &GamePart::WaveStarted);
    GameManager::WaveEndAction.Remove(this, &GamePart::WaveEnded);
    GameManager::PlayerDieAction.Remove(this, &GamePart::PlayerDied);
    GameManager::GearSpeedUpAction.Remove(this, &GamePart::GearsSpedUp);
    GameManager::CoinUpdateAction.Remove(this, &GamePart::CoinUpdated);
    if (store_) store_->RemoveStoredListener(listener_);
  }

  // Starts the level's bookkeeping afresh. The subscriptions are not touched here: those of the
  // game's events last as long as the part.
  void SceneLoaded(engine::Engine& engine, Observer& observer) override {
    events_ = &observer.Events();
    // The store says when a value is saved: what the facade logs is for people.
    if (!store_) {
      store_ = &engine.preferences();
      EventLog* events = &observer.Events();
      listener_ = store_->AddStoredListener([events](const std::string& key) { events->Add("saved", {{"key", key}}); });
    }
    // The initial gears turn from their own first frame on.
    gearsTurning_ = true;
    playerDied_ = false;
    levelReported_ = false;
    // An empty optional equals no clock value, so the first frame after a load always looks at the
    // spawner.
    spawnsLookedAt_.reset();
    const GameManager* game = GameManager::Instance();
    // The level index as the scene starts is the mark for a win: loaded at 3, the level counts as
    // won once the index reads 4.
    levelAtLoad_ = game ? game->LevelIndex() : 0;
  }

  void AfterFrame(engine::Engine& /*engine*/, Observer& observer) override {
    EventLog& events = observer.Events();
    // A new enemy is a new child of the spawner: with no object moved under
    // another since the last look, there is nothing new to report.
    const uint64_t hierarchy = engine::Transform::HierarchyClock();
    if (spawnsLookedAt_ != hierarchy) {
      if (EnemySpawner* spawner = EnemySpawner::Instance()) ReportSpawned(*spawner, observer);
      spawnsLookedAt_ = hierarchy;
    }
    const GameManager* game = GameManager::Instance();
    // At most one of level_won and level_lost is logged per scene load; `levelReported_` then
    // closes this block until the next load.
    if (game && !levelReported_) {
      // The win is tested first, as in Phase, so a raised level index outweighs a player death.
      if (game->LevelIndex() > levelAtLoad_) {
        events.Add("level_won");
        levelReported_ = true;
      } else if (playerDied_) {
        events.Add("level_lost");
        levelReported_ = true;
      }
    }
  }

  void Snapshot(engine::Engine& engine, Observer& /*observer*/, nlohmann::json& state) override {
    const engine::TimeState& time = engine.time();
    state["frame"] = time.FrameCount();
    state["time"] = time.Time();
    state["timeScale"] = Decimal(time.TimeScale());
    const std::string& scene = engine.ActiveSceneName();
    state["scene"] = scene.empty() ? nlohmann::json(nullptr) : nlohmann::json(scene);
    const GameManager* game = GameManager::Instance();
    // These keys are set to null when there is no game controller, so the snapshot has the same
    // keys in either case. A key added below belongs in this list too.
    const char* keys[] = {"coin", "gem", "levelIndex", "waveIndex", "waveCount", "deadEnemyCount",
                          "totalEnemyCount", "waveCoinEarning", "waveGemEarning", "upgrades", "flow"};
    if (!game) {
      for (const char* key : keys) state[key] = nullptr;
      return;
    }
    state["coin"] = game->Coin();
    state["gem"] = game->Gem();
    state["levelIndex"] = game->LevelIndex();
    state["waveIndex"] = game->WaveIndex();
    state["waveCount"] = game->WaveCount();
    state["deadEnemyCount"] = game->DeadEnemyCount();
    state["totalEnemyCount"] = game->TotalEnemyCount();
    state["waveCoinEarning"] = game->WaveCoinEarning();
    state["waveGemEarning"] = game->WaveGemEarning();
    state["upgrades"] = {
        {"gearEffect", game->GearEffect()},
        {"bonusBullets", game->BonusBullets()},
        {"damageMultiplier", Decimal(game->DamageMultiplier())},
        {"diamondMultiplier", Decimal(game->DiamondMultiplier())},
        {"coinMultiplier", Decimal(game->CoinMultiplier())},
        {"poisonChance", Decimal(game->PoisonChance())},
        {"instantKillChance", Decimal(game->InstantKillChance())},
        {"criticalChance", Decimal(game->CriticalChance())},
        {"slowAmount", Decimal(game->SlowAmount())},
        {"lifestealAmount", Decimal(game->LifestealAmount())},
        {"healthMultiplier", Decimal(game->HealthMultiplier())},
        {"armor", Decimal(game->Armor())},
        {"criticalDamage", Decimal(game->CriticalDamage())},
    };
    state["flow"] = {{"phase", Phase(*game)}, {"gearsTurning", gearsTurning_}};
  }

 private:
  // The order decides when several conditions hold: the end of the level first, then the moving
  // environment, an open chest, the store and an unfinished tutorial. "wave" is what remains, so
  // it is also the answer between waves when none of the others applies.
  const char* Phase(const GameManager& game) const {
    if (game.LevelIndex() > levelAtLoad_) return "won";
    if (playerDied_) return "lost";
    if (game.IsEnvironmentMoving()) return "moving";
    const engine::SceneObject* chest = game.Chest();
    if (chest && chest->ActiveInHierarchy()) return "chest";
    const engine::SceneObject* store1 = game.StoreChest();
    const engine::SceneObject* store2 = game.StoreChest2();
    // Either of the two store chests is enough, and each may be null.
    if ((store1 && store1->ActiveInHierarchy()) || (store2 && store2->ActiveInHierarchy())) return "store";
    const TutorialManager* tutorial = TutorialManager::Instance();
    if (tutorial && !tutorial->IsTutorialFinished()) return "tutorial";
    return "wave";
  }

  // Every new child of the spawner is an enemy it has just made.
  void ReportSpawned(EnemySpawner& spawner, Observer& observer) {
    const auto& prefabs = spawner.EnemyPrefabs();
    for (engine::Transform* child : spawner.transform().Children()) {
      engine::SceneObject& enemy = child->sceneObject();
      // Each look walks all children again, so this test is what keeps an enemy from being
      // announced twice.
      if (!observer.FirstSighting(enemy)) continue;
      // Stays -1 when no template has the enemy's name; the event is logged all the same. The loop
      // does not stop at a match, so with duplicate names the last one counts.
      int templateIndex = -1;
      for (size_t i = 0; i < prefabs.size(); ++i)
        if (prefabs[i].prefab.name == enemy.Name()) templateIndex = static_cast<int>(i);
      observer.Events().Add("enemy_spawned", {{"id", observer.EnemyId(enemy)}, {"template", templateIndex}, {"templateName", enemy.Name()}});
    }
  }

  // The handlers are subscribed from construction on, but the log is known only after the first
  // SceneLoaded. Events raised before that are dropped, though the handlers still set their flags.
  void Record(const char* name, nlohmann::json fields = nlohmann::json::object()) {
    if (events_) events_->Add(name, std::move(fields));
  }
  void WaveStarted() {
    gearsTurning_ = true;
    Record("wave_start");
  }
  // The gears count as stopped from here until the next wave starts or a scene loads.
  void WaveEnded() {
    gearsTurning_ = false;
    Record("wave_end");
  }
  // Only sets the flag and logs player_die; level_lost follows from AfterFrame, once the frame is
  // over.
  void PlayerDied() {
    gearsTurning_ = false;
    playerDied_ = true;
    Record("player_die");
  }
  void GearsSpedUp() { Record("gear_speed_up"); }
  void CoinUpdated() {
    const GameManager* game = GameManager::Instance();
    // The balance is read when the event fires, and is null if the controller is already gone.
    Record("coin_update", {{"coin", game ? nlohmann::json(game->Coin()) : nlohmann::json(nullptr)}});
  }

  // Not owned; taken from the observer at each scene load.
  EventLog* events_ = nullptr;
  // Not owned. Non-null also means that `listener_` holds a registration to be removed.
  engine::PreferenceStore* store_ = nullptr;
  int listener_ = 0;
  bool gearsTurning_ = true;
  bool playerDied_ = false;
  bool levelReported_ = false;
  std::optional<uint64_t> spawnsLookedAt_;  // the hierarchy clock at the last look
  int32_t levelAtLoad_ = 0;
};

}  // namespace

std::unique_ptr<ObserverPart> MakeGamePart() { return std::make_unique<GamePart>(); }

}  // namespace control
