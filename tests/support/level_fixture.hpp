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
    engine_.LoadSceneImmediately(content::kLoadingSceneIndex);
    Step(1);
  }
  // Builds the level scene at once, skipping the loading scene.
  void StartAtLevel() { engine_.LoadSceneImmediately(content::kLevelSceneIndex); }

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

  engine::Engine& Engine() { return engine_; }
  GameManager& Game() { return *GameManager::Instance(); }
  EnemySpawner& Spawner() { return *EnemySpawner::Instance(); }
  // Enemies made so far in this scene (every one stays under the spawner).
  size_t SpawnedEnemyCount() { return Spawner().transform().Children().size(); }

 private:
  engine::Engine engine_;
};

}  // namespace testing_support
