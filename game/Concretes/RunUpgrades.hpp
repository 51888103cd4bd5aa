#pragma once
// The upgrade values of one run of a level: where each starts, and where the
// game controller's reset returns it. The cards raise them (RoguelikeCard).

#include <cstdint>

struct RunUpgrades {
  int32_t gearEffect = 0;
  int32_t bonusBullets = 0;
  float damageMultiplier = 1.0f;
  float diamondMultiplier = 1.0f;
  float coinMultiplier = 1.0f;
  float poisonChance = 0.0f;
  float instantKillChance = 0.0f;
  float criticalChance = 0.05f;
  float slowAmount = 0.0f;
  float lifestealAmount = 0.0f;
  float healthMultiplier = 1.0f;
  float armor = 0.0f;
  float criticalDamage = 1.25f;
};
