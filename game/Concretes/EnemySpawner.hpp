#pragma once
// Creates a wave's enemies at one spawn point, one per interval (5 s in the first
// wave of level 1, 3.5 s otherwise), and picks each one's kind (weak, middle or
// strong) by odds that grow with the wave and the level, then a template of that
// kind for the level. When the field is cleared before the next enemy is due, the
// next ones come at once: in later waves as a small group of weak enemies. Every
// enemy is a new instance under the spawner's object.

#include <cstdint>
#include <vector>

#include "Quenvale/Abstracts/Patterns/SceneSingleton.hpp"
#include "engine/engine.hpp"
#include "engine/ref.hpp"
#include "engine/routine.hpp"
#include "engine/scene_object.hpp"

// An enemy template as the spawner draws it: its kind and the levels it comes in.
struct EnemyPrefab {
  static constexpr int32_t kWeak = 0, kMiddle = 1, kStrong = 2;
  engine::Template prefab;
  int32_t kind = kWeak;
  int32_t fromLevel = 1;
  int32_t toLevel = 0;  // 0: every level from fromLevel on
  bool ComesIn(int32_t level) const { return level >= fromLevel && (toLevel == 0 || level <= toLevel); }
};

class EnemySpawner : public Quenvale::Abstracts::Patterns::SceneSingleton<EnemySpawner> {
 public:
  static constexpr float kFirstWaveInterval = 5.0f;  // level 1, wave 1
  static constexpr float kSpawnInterval = 3.5f;
  static constexpr int32_t kMaxGroupSize = 5;

  // Editor values: the templates with their kinds and levels (every level needs
  // one of each kind), and where enemies appear.
  void SetEnemyPrefabs(std::vector<EnemyPrefab> prefabs) { _enemyPrefabs = std::move(prefabs); }
  void SetSpawnPoint(engine::SceneObject* spawnPoint) { _spawnPoint = spawnPoint; }

  void OnCreated() override { SetSingleton(this); }

  // Starts a wave of `enemyCount` enemies. With `spawnAfterWait` the first enemy
  // of a level's first wave waits one interval. A routine started earlier goes on.
  void SpawnEnemies(int32_t enemyCount, bool spawnAfterWait);
  // An enemy was killed. When that empties the field while enemies are still due,
  // the next ones are created before this returns.
  void DecreaseAliveEnemyCount();

  const std::vector<EnemyPrefab>& EnemyPrefabs() const { return _enemyPrefabs; }
  engine::SceneObject* SpawnPoint() const { return _spawnPoint.Get(); }
  int32_t AliveEnemyCount() const { return _aliveEnemyCount; }
  int32_t EnemyCount() const { return _enemyCount; }
  float SpawnInterval() const { return _enemySpawnInterval.Seconds(); }
  bool IsSpawning() const { return _spawnCoroutine.IsRunning(); }

 protected:
  void SetSingleton(EnemySpawner* instance) override { SetInstance(instance); }

 private:
  engine::Routine SpawnEnemyCoroutine(bool spawnAfterWait);
  int32_t DetermineEnemySpawnCount();
  void SpawnEnemy(bool weakEnemy);
  // A template of `kind` for the current level: drawn among them when several come in it.
  const engine::Template* PrefabOfKind(int32_t kind);

  std::vector<EnemyPrefab> _enemyPrefabs;
  engine::Ref<engine::SceneObject> _spawnPoint;
  engine::WaitSeconds _enemySpawnInterval{kSpawnInterval};
  engine::RoutineHandle _spawnCoroutine;
  int32_t _waveIndex = 0;
  int32_t _levelIndex = 0;
  int32_t _aliveEnemyCount = 0;
  int32_t _enemyCount = 0;
  int32_t _fastSpawnCount = 0;
};
