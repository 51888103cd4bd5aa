#pragma once
// Hooks through which a tool watching a run (the control interface) hears what
// happens in combat. The game never depends on them: each is empty unless a
// watcher sets it, and an empty hook costs one test.

#include <cstdint>
#include <functional>

#include "Concretes/WeaponType.hpp"

class EnemyController;

struct CombatEvents {
  // A throw request left the player character: `count` weapons of `weapon`.
  static inline std::function<void(WeaponType weapon, int32_t count)> Thrown;
  // A weapon's damage was decided for `target` (landing now, or for a bomb 0.3 s later).
  static inline std::function<void(WeaponType weapon, const EnemyController& target, int32_t damage, bool critical)> Hit;
  // One poison tick of `damage` on `target`.
  static inline std::function<void(const EnemyController& target, int32_t damage)> Poisoned;
  // An instant-kill roll succeeded on `target`.
  static inline std::function<void(const EnemyController& target)> InstantKill;
  // `enemy` has started dying (the killing hit has landed).
  static inline std::function<void(const EnemyController& enemy)> EnemyKilled;

  static void Clear() {
    Thrown = nullptr;
    Hit = nullptr;
    Poisoned = nullptr;
    InstantKill = nullptr;
    EnemyKilled = nullptr;
  }
};
