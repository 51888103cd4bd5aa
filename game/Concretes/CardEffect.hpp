#pragma once
// What an upgrade card does when picked: the game controller's upgrade value it
// raises by the card's amount, or a heal of the player character. Many cards can
// share one effect with amounts of their own.

#include <cstdint>
#include <optional>
#include <string_view>

enum class CardEffect : int32_t {
  Damage,             // damage multiplier
  GearEffect,         // a larger fill step of the weapon gears (whole steps)
  DiamondMultiplier,  // gems earned
  PoisonChance,
  InstantKillChance,
  CoinMultiplier,     // coins earned
  CriticalChance,
  SlowChance,         // slow amount
  BonusBullets,       // weapons thrown beyond the first (whole steps)
  MaxHealth,          // health multiplier; the player's maximum health follows it
  Armor,
  CriticalDamage,
  Heal,               // heals that share of the maximum health at once
  Lifesteal,
};

// Whether the effect's amount counts in whole steps.
constexpr bool IsWholeStepEffect(CardEffect effect) {
  return effect == CardEffect::GearEffect || effect == CardEffect::BonusBullets;
}

// The effect's name in the card table: "damage", ...
constexpr std::string_view CardEffectName(CardEffect effect) {
  switch (effect) {
    case CardEffect::Damage: return "damage";
    case CardEffect::GearEffect: return "gearEffect";
    case CardEffect::DiamondMultiplier: return "diamonds";
    case CardEffect::PoisonChance: return "poison";
    case CardEffect::InstantKillChance: return "instantKill";
    case CardEffect::CoinMultiplier: return "coins";
    case CardEffect::CriticalChance: return "critical";
    case CardEffect::SlowChance: return "slow";
    case CardEffect::BonusBullets: return "bonusBullets";
    case CardEffect::MaxHealth: return "health";
    case CardEffect::Armor: return "armor";
    case CardEffect::CriticalDamage: return "criticalDamage";
    case CardEffect::Heal: return "heal";
    case CardEffect::Lifesteal: return "lifesteal";
  }
  return "?";
}

constexpr std::optional<CardEffect> CardEffectFromName(std::string_view name) {
  for (int32_t i = 0; i <= static_cast<int32_t>(CardEffect::Lifesteal); ++i)
    if (CardEffectName(static_cast<CardEffect>(i)) == name) return static_cast<CardEffect>(i);
  return std::nullopt;
}
