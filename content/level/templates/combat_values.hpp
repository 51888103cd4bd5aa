#pragma once
// The combat templates' editor values, read from the data files under
// content/data/ (enemies.json, weapons.json, player.json). Each value there
// carries the reason it was chosen.

#include <array>
#include <cstdint>

#include "Concretes/WeaponType.hpp"

namespace content {

struct EnemyValues {
  int32_t health = 0;
  int32_t damage = 0;
  int32_t goldValue = 0;
  float moveSpeed = 0.0f;
  float attackInterval = 0.0f;
};

struct EnemyAgentValues {
  float stoppingDistance = 0.0f;
  float radius = 0.0f;
  float bodyRadius = 0.0f;
};

struct PlayerValues {
  int32_t health = 0;
  float detectionRange = 0.0f;
  float baseSpeed = 0.0f;
  float heightMultiplier = 0.0f;
  float randomnessFactor = 0.0f;
  float bodyRadius = 0.0f;
};

struct WeaponValues {
  std::array<int32_t, kWeaponTypeCount> damage{};
  int32_t poolFirstTimeSpawnCount = 0;
  int32_t poolSpawnCount = 0;
  float hitRadius = 0.0f;
};

struct CombatValues {
  std::array<EnemyValues, 3> enemies;  // weak, middle, strong
  EnemyAgentValues agent;
  PlayerValues player;
  WeaponValues weapons;
};

// Parsed once; a value missing from a data file stops the game at start with its name.
const CombatValues& Combat();

namespace combat_data {
extern const char* const kEnemiesJson;
extern const char* const kWeaponsJson;
extern const char* const kPlayerJson;
}  // namespace combat_data

}  // namespace content
