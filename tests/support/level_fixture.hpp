#pragma once
// A headless level: the game's real build list on an engine with a fixed seed and
// an in-memory preference store, stepped with a fixed delta.
//
//   testing_support::LevelFixture level;          // loading scene, then the level
//   level.SaveInt("Coin", 20);                    // before Start: what a save holds
//   level.Start();
//   level.Step(60);                               // one second of game time
//   GameManager& game = level.Game();

#include <cstdint>
#include <string>

#include "Concretes/EnemySpawner.hpp"
#include "Concretes/GameManager.hpp"
#include "Quenvale/Concretes/Managers/SaveLoadManager.hpp"
#include "engine/core.hpp"
#include "engine/preferences.hpp"
#include "game_scenes.hpp"

namespace testing_support {

class LevelFixture {
 public:
  static constexpr double kDelta = 1.0 / 60.0;

  explicit LevelFixture(uint32_t seed = 1) : engine_(seed) { engine_.SetBuildList(content::GameBuildList()); }

  // Stores a value as the game's save would hold it.
  void SaveInt(const std::string& key, int32_t value) {
    Quenvale::Managers::SaveLoadManager::CreateInstance(Quenvale::Enums::SaveLoadType::LocalPrefs)
        ->SaveDataProcess(key, value);
  }
  // Stores raw text under a key, as a damaged save would hold it.
  void SaveRaw(const std::string& key, const std::string& text) { engine_.preferences().SetString(key, text); }

  // The loading scene, then the level scene on the next frame's end, as a launch does.
  void Start() {
    killed_ = 0;
    engine_.LoadSceneImmediately(content::kLoadingSceneIndex);
    Step(1);
  }
  // Builds the level scene at once, skipping the loading scene.
  void StartAtLevel() {
    killed_ = 0;
    engine_.LoadSceneImmediately(content::kLevelSceneIndex);
  }
  // Reloads the level scene at the end of the next frame, as closing the win or
  // lose panel does, and steps that frame.
  void ReloadLevel() {
    engine_.LoadScene(content::kLevelSceneIndex);
    Step(1);
    killed_ = 0;
  }

  void Step(int frames) { engine_.RunFrames(frames, kDelta); }
  // Steps until `done` holds or `maxFrames` have run; returns the frames run.
  template <typename F>
  int StepUntil(F&& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return i;
      Step(1);
    }
    return maxFrames;
  }
  void StepSeconds(double seconds) { Step(static_cast<int>(seconds / kDelta + 0.5)); }

  // Kills the oldest living enemy as combat does: the spawner hears of it at the
  // killing hit, the game controller once the death animation has ended (here at
  // once). Steps frames until the spawner has made one to kill; false if none came.
  bool KillNextEnemy(int maxFrames = 60 * 30) {
    StepUntil([&] { return SpawnedEnemyCount() > killed_; }, maxFrames);
    if (SpawnedEnemyCount() <= killed_) return false;
    engine::SceneObject& enemy = Spawner().transform().Children()[killed_]->sceneObject();
    ++killed_;
    enemy.SetActive(false);
    Spawner().DecreaseAliveEnemyCount();
    Game().UpdateDeadEnemyCount();
    return true;
  }
  // Kills every enemy of the current wave; the game controller then moves on.
  bool ClearWave() {
    const int32_t total = Game().TotalEnemyCount();
    for (int32_t i = 0; i < total; ++i)
      if (!KillNextEnemy()) return false;
    return true;
  }
  // Steps until the scenery move under way has ended.
  void FinishMove() { StepUntil([&] { return !Game().IsEnvironmentMoving(); }, 600); }
  // Leaves the chest or the gear store as its closing button does, into the next wave.
  void LeaveChest() {
    const bool store = Game().StoreChest()->ActiveSelf() || Game().StoreChest2()->ActiveSelf();
    Game().MoveEnvironment(true);
    if (store) {
      Game().DisableStoreChest();
    } else {
      Game().DisableChest();
    }
  }
  // Clears the wave and walks through the chest into the next wave, which has started.
  void PlayWave() {
    ClearWave();
    FinishMove();
    LeaveChest();
    FinishMove();
  }

  engine::Engine& Engine() { return engine_; }
  GameManager& Game() { return *GameManager::Instance(); }
  EnemySpawner& Spawner() { return *EnemySpawner::Instance(); }
  // Enemies made so far in this scene (every one stays under the spawner).
  size_t SpawnedEnemyCount() { return Spawner().transform().Children().size(); }

 private:
  engine::Engine engine_;
  size_t killed_ = 0;
};

}  // namespace testing_support
