/*
 * Hands out a wave's enemies from a routine that runs until none are due. Two counters carry the
 * state: enemies still to create and enemies alive. A kill that empties the field replaces the
 * waiting routine with a fresh one that spawns at once, possibly as a group.
 */
#include "Concretes/EnemySpawner.hpp"

#include <algorithm>

#include "Concretes/GameManager.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/random.hpp"

void EnemySpawner::SpawnEnemies(int32_t enemyCount, bool spawnAfterWait) {
  _levelIndex = GameManager::Instance()->LevelIndex();
  _waveIndex = GameManager::Instance()->WaveIndex();
  _aliveEnemyCount = 0;
  _enemyCount = enemyCount;
  _fastSpawnCount = 0;
  _enemySpawnInterval =
      engine::WaitSeconds(_levelIndex == 1 && _waveIndex == 1 ? kFirstWaveInterval : kSpawnInterval);
  _spawnCoroutine = StartRoutine(SpawnEnemyCoroutine(spawnAfterWait));
}

engine::Routine EnemySpawner::SpawnEnemyCoroutine(bool spawnAfterWait) {
  for (int32_t i = 0; _enemyCount > 0; ++i) {
    // A restarted routine begins at i = 0 and so skips the wait. Once an interval has passed, the
    // early-clear bonus is forfeited.
    if (i > 0 || (spawnAfterWait && _waveIndex == 1)) {
      co_await _enemySpawnInterval;
      _fastSpawnCount = 0;
    }
    // Fixed before the loop, since every spawn lowers the number due. With 8 due the draw is 2 to
    // 6, cut to 5.
    const int32_t count = std::min(DetermineEnemySpawnCount(), kMaxGroupSize);
    for (int32_t n = 0; n < count; ++n) SpawnEnemy(count > 1);
  }
}

int32_t EnemySpawner::DetermineEnemySpawnCount() {
  if (_waveIndex == 1 || _fastSpawnCount <= 0) return 1;
  if (_enemyCount < 2) return 1;  // the request stays pending
  _fastSpawnCount = 0;
  // [2, enemyCount - 1); an empty range (two or three due) gives 2.
  return engine().random().Range(2, _enemyCount - 1);
}

void EnemySpawner::SpawnEnemy(bool weakEnemy) {
  engine::Random& random = engine().random();
  int32_t kind = EnemyPrefab::kWeak;
  if (!weakEnemy && !(_waveIndex == 1 && _levelIndex == 1)) {
    // Level 3, wave 8 gives a = 10 / 50 = 0.2: strong 20%, middle 0.25 of the remaining 80%, weak
    // the other 60%.
    const float a = std::clamp(static_cast<float>(_waveIndex + _levelIndex - 1) / 50.0f, 0.0f, 1.0f);
    if (random.Value() < a) {
      kind = EnemyPrefab::kStrong;
    } else if (random.Value() < a * 0.5f + 0.15f) {
      kind = EnemyPrefab::kMiddle;
    }
  }
  const engine::Template* prefab = PrefabOfKind(kind);
  if (!prefab) {
    engine::Log::Error("EnemySpawner: no enemy of kind " + std::to_string(kind) + " for level " +
                       std::to_string(_levelIndex));
    // Both counters stay untouched, so this enemy is still due.
    return;
  }
  const float jitter = random.Range(-0.1f, 0.1f);
  const engine::Vector3 position = _spawnPoint->transform().Position() + engine::Vector3(0.0f, jitter, 0.0f);
  engine().Instantiate(*prefab, position, engine::math::Identity(), &transform());
  ++_aliveEnemyCount;
  --_enemyCount;
}

const engine::Template* EnemySpawner::PrefabOfKind(int32_t kind) {
  const EnemyPrefab* only = nullptr;
  int32_t count = 0;
  for (const EnemyPrefab& p : _enemyPrefabs)
    if (p.kind == kind && p.ComesIn(_levelIndex)) {
      if (!only) only = &p;
      ++count;
    }
  // One of its kind draws nothing, so the odds above keep their random draws.
  if (count <= 1) return only ? &only->prefab : nullptr;
  int32_t pick = engine().random().Range(0, count);
  // Only matching templates count the pick down: a pick of 1 passes over the first match and
  // returns the second.
  for (const EnemyPrefab& p : _enemyPrefabs)
    if (p.kind == kind && p.ComesIn(_levelIndex) && pick-- == 0) return &p.prefab;
  return nullptr;
}

void EnemySpawner::DecreaseAliveEnemyCount() {
  --_aliveEnemyCount;
  if (_aliveEnemyCount == 0 && _enemyCount >= 1) {
    // The old routine must stop first, or both would go on spawning. The bonus is raised before
    // the start because the new routine reads it immediately.
    StopRoutine(_spawnCoroutine);
    ++_fastSpawnCount;
    _spawnCoroutine = StartRoutine(SpawnEnemyCoroutine(false));
  }
}
