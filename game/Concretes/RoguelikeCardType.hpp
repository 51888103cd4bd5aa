#pragma once
// The seventeen upgrade cards' effects.

#include <cstdint>
#include <string_view>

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

inline constexpr int kRoguelikeCardTypeCount = 17;

// The type's name as written above ("Damage10", ...).
constexpr std::string_view RoguelikeCardTypeName(RoguelikeCardType type) {
  constexpr std::string_view kNames[kRoguelikeCardTypeCount] = {
      "Damage10",       "Damage25",     "GearEffect", "DiamondBoost",   "PoisonChance",     "InstantKillChance",
      "Coin10",         "Coin25",       "CriticalChance", "SlowChance", "BonusBullets",     "HealthIncrease",
      "Armor",          "CriticalDamage50", "CriticalDamage25", "Heal", "Lifesteal"};
  const auto i = static_cast<int32_t>(type);
  return i >= 0 && i < kRoguelikeCardTypeCount ? kNames[i] : std::string_view("Unknown");
}
