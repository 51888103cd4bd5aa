// Frame cost of a busy battle on the real level scene: 60 enemies walking in and
// fighting at the player character, and about 150 weapons in flight at any time
// (all six types in turn, bombs among them), thrown through the character's own
// throw requests. Enemies and the character are made too tough to die, so the
// scene stays at that size for the whole run.
//
// Goal: the whole simulation of that scene at most 0.35 ms per frame at the 99th
// percentile (2 % of a 16.7 ms frame), and no heap allocation per frame once the
// weapon pools have grown to the battle's size. Reported per frame: median and
// 99th percentile in milliseconds and as a share of the 16.7 ms frame, the mean
// allocations, and the weapons in flight (median).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Concretes/EnemyController.hpp"
#include "Concretes/EnemySpawner.hpp"
#include "Concretes/GameManager.hpp"
#include "Concretes/PlayerController.hpp"
#include "Concretes/WeaponPoolManager.hpp"
#include "alloc_counter.hpp"
#include "data/content_tables.hpp"
#include "engine/core.hpp"
#include "engine/math.hpp"
#include "game_scenes.hpp"
#include "level/level_layout.hpp"

namespace {

constexpr double kDelta = 1.0 / 60.0;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kEnemies = 60;
constexpr size_t kWeaponsInFlight = 150;
constexpr int kBulletsPerThrow = 5;

size_t WeaponsInFlight() {
  size_t inFlight = 0;
  for (const auto& pool : WeaponPoolManager::PoolManagers())
    if (pool) inFlight += pool->transform().ChildCount() - pool->IdleCount();
  return inFlight;
}

// Keeps about kWeaponsInFlight weapons in the air. A request leaves half a
// second after it is made and its weapons fly for a few tenths, so requests go
// out at a steady rate, nudged up or down by how far the count is from the aim.
class Thrower {
 public:
  void Frame(PlayerController& player) {
    const double error = static_cast<double>(kWeaponsInFlight) - static_cast<double>(WeaponsInFlight());
    weaponsPerFrame_ = std::clamp(weaponsPerFrame_ + kGain * error, 0.0, 60.0);
    owed_ += weaponsPerFrame_;
    while (owed_ >= kBulletsPerThrow) {
      player.ThrowWeapon(static_cast<WeaponType>(next_++ % content::Tables().weapons.size()));
      owed_ -= kBulletsPerThrow;
    }
  }

 private:
  static constexpr double kGain = 0.002;
  double weaponsPerFrame_ = 25.0;
  double owed_ = 0.0;
  int next_ = 0;
};

struct Battle {
  engine::Engine engine{11};
  Thrower thrower;

  Battle() {
    engine.SetBuildList(content::GameBuildList());
    engine.LoadSceneImmediately(content::kLevelSceneIndex);
    engine.RunFrames(12, kDelta);  // the first pool fill
    EnemySpawner& spawner = *EnemySpawner::Instance();
    spawner.StopAllRoutines();
    GameManager& game = *GameManager::Instance();
    game.IncreaseBonusBullets(kBulletsPerThrow - 1);
    game.IncreaseMaxHealth(1e6f);
    PlayerController& player = *PlayerController::Instance();
    player.HealPlayer(1.0f);
    player.ToggleWalking(false);  // takes up the bonus bullets
    namespace layout = content::level_layout;
    for (int i = 0; i < kEnemies; ++i) {
      const float x = layout::kPlayerX + 1.0f + 7.0f * static_cast<float>(i) / kEnemies;
      const float y = layout::kGroundY - 0.5f + static_cast<float>(i % 5) * 0.25f;
      const auto& prefabs = spawner.EnemyPrefabs();
      engine::SceneObject& o = *engine.Instantiate(prefabs[static_cast<size_t>(i) % prefabs.size()].prefab, {x, y, 0},
                                                   engine::math::Identity(), &spawner.transform());
      o.GetComponent<EnemyController>()->SetHealth(1'000'000'000);
    }
    // Long enough for the pools to grow to the battle's size and the front
    // enemies to reach the character.
    for (int i = 0; i < 60 * 8; ++i) Frame();
  }

  void Frame() {
    thrower.Frame(*PlayerController::Instance());
    engine.Step(kDelta);
  }
};

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[i];
}

void BM_CombatFrame(benchmark::State& state) {
  Battle battle;
  std::vector<double> frameMs;
  std::vector<double> inFlight;
  frameMs.reserve(static_cast<size_t>(state.max_iterations));
  inFlight.reserve(static_cast<size_t>(state.max_iterations));
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = bench::AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    battle.Frame();
    const auto end = std::chrono::steady_clock::now();
    allocations += bench::AllocationCount() - before;
    frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    inFlight.push_back(static_cast<double>(WeaponsInFlight()));
  }
  const double median = Percentile(frameMs, 0.5);
  const double p99 = Percentile(frameMs, 0.99);
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  state.counters["p99_share_of_frame_%"] = 100.0 * p99 / kFrameMs;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frameMs.size());
  state.counters["weapons_in_flight"] = Percentile(inFlight, 0.5);
  size_t enemies = 0;
  for (engine::Transform* child : EnemySpawner::Instance()->transform().Children())
    if (child->sceneObject().ActiveInHierarchy()) ++enemies;
  state.counters["enemies"] = static_cast<double>(enemies);
}
BENCHMARK(BM_CombatFrame)->Iterations(1800)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
