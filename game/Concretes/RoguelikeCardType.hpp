#pragma once
// Which upgrade card: its row in the card table (content/data/cards.json), which
// gives its name, effect, amount and picks. The cards the game began with are
// named here, in the table's order; a card added to the table needs no name here.

#include <cstdint>

enum class RoguelikeCardType : int32_t {
  Damage10 = 0,
  Damage25 = 1,
  GearEffect = 2,
  DiamondBoost = 3,
  PoisonChance = 4,
  InstantKillChance = 5,
  Coin10 = 6,
  Coin25 = 7,
  CriticalChance = 8,
  SlowChance = 9,
  BonusBullets = 10,
  HealthIncrease = 11,
  Armor = 12,
  CriticalDamage50 = 13,
  CriticalDamage25 = 14,
  Heal = 15,
  Lifesteal = 16,
};
