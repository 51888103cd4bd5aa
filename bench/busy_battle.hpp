#pragma once
// The busy battle the frame goals are set for, on the real level scene: 60
// enemies walking in and fighting at the player character, and about 150
// weapons in flight at any time (every weapon of the table in turn, bombs among them),
// thrown through the character's own throw requests. Enemies and the character
// are made too tough to die, so the scene stays at that size for as long as it
// runs. The engine may have a back end started on it already (to draw).

#include <algorithm>
#include <cstddef>

#include "Concretes/EnemyController.hpp"
#include "Concretes/EnemySpawner.hpp"
#include "Concretes/GameManager.hpp"
#include "Concretes/PlayerController.hpp"
#include "Concretes/WeaponPoolManager.hpp"
#include "data/content_tables.hpp"
#include "engine/core.hpp"
#include "engine/math.hpp"
#include "game_scenes.hpp"
#include "level/level_layout.hpp"

namespace bench {

inline constexpr double kBattleDelta = 1.0 / 60.0;
inline constexpr int kBattleEnemies = 60;
inline constexpr size_t kBattleWeaponsInFlight = 150;
inline constexpr int kBattleBulletsPerThrow = 5;

inline size_t WeaponsInFlight() {
  size_t inFlight = 0;
  for (const auto& pool : WeaponPoolManager::PoolManagers())
    if (pool) inFlight += pool->transform().ChildCount() - pool->IdleCount();
  return inFlight;
}

inline size_t ActiveEnemies() {
  size_t enemies = 0;
  for (engine::Transform* child : EnemySpawner::Instance()->transform().Children())
    if (child->sceneObject().ActiveInHierarchy()) ++enemies;
  return enemies;
}

// Keeps about kBattleWeaponsInFlight weapons in the air. A request leaves half
// a second after it is made and its weapons fly for a few tenths, so requests
// go out at a steady rate, nudged up or down by how far the count is from the aim.
class Thrower {
 public:
  void Frame(PlayerController& player) {
    const double error = static_cast<double>(kBattleWeaponsInFlight) - static_cast<double>(WeaponsInFlight());
    weaponsPerFrame_ = std::clamp(weaponsPerFrame_ + kGain * error, 0.0, 60.0);
    owed_ += weaponsPerFrame_;
    while (owed_ >= kBattleBulletsPerThrow) {
      player.ThrowWeapon(static_cast<WeaponType>(next_++ % content::Tables().weapons.size()));
      owed_ -= kBattleBulletsPerThrow;
    }
  }

 private:
  static constexpr double kGain = 0.002;
  double weaponsPerFrame_ = 25.0;
  double owed_ = 0.0;
  int next_ = 0;
};

class BusyBattle {
 public:
  explicit BusyBattle(engine::Engine& engine) : engine_(engine) {
    engine.SetBuildList(content::GameBuildList());
    engine.LoadSceneImmediately(content::kLevelSceneIndex);
    engine.RunFrames(12, kBattleDelta);  // the first pool fill
    EnemySpawner& spawner = *EnemySpawner::Instance();
    spawner.StopAllRoutines();
    GameManager& game = *GameManager::Instance();
    game.IncreaseBonusBullets(kBattleBulletsPerThrow - 1);
    game.IncreaseMaxHealth(1e6f);
    PlayerController& player = *PlayerController::Instance();
    player.HealPlayer(1.0f);
    player.ToggleWalking(false);  // takes up the bonus bullets
    namespace layout = content::level_layout;
    for (int i = 0; i < kBattleEnemies; ++i) {
      const float x = layout::kPlayerX + 1.0f + 7.0f * static_cast<float>(i) / kBattleEnemies;
      const float y = layout::kGroundY - 0.5f + static_cast<float>(i % 5) * 0.25f;
      const auto& prefabs = spawner.EnemyPrefabs();
      engine::SceneObject& o = *engine.Instantiate(prefabs[static_cast<size_t>(i) % prefabs.size()].prefab, {x, y, 0},
                                                   engine::math::Identity(), &spawner.transform());
      o.GetComponent<EnemyController>()->SetHealth(1'000'000'000);
    }
  }

  // Long enough for the pools to grow to the battle's size and the front
  // enemies to reach the character.
  void WarmUp() {
    for (int i = 0; i < 60 * 8; ++i) Frame();
  }

  // The throws of one frame, then the frame.
  void Frame() {
    thrower_.Frame(*PlayerController::Instance());
    engine_.Step(kBattleDelta);
  }

 private:
  engine::Engine& engine_;
  Thrower thrower_;
};

}  // namespace bench
