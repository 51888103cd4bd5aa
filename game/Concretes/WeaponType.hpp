#pragma once
// The six weapons a weapon gear can field and the player character can throw.
// Only Bomb behaves differently in flight.

#include <cstdint>
#include <optional>
#include <string_view>

enum class WeaponType : int32_t { Axe = 0, Sword = 1, DoubleAxe = 2, Hammer = 3, Bomb = 4, Sword2 = 5 };

inline constexpr int32_t kWeaponTypeCount = 6;

inline constexpr std::string_view WeaponTypeName(WeaponType type) {
  switch (type) {
    case WeaponType::Axe: return "Axe";
    case WeaponType::Sword: return "Sword";
    case WeaponType::DoubleAxe: return "DoubleAxe";
    case WeaponType::Hammer: return "Hammer";
    case WeaponType::Bomb: return "Bomb";
    case WeaponType::Sword2: return "Sword2";
  }
  return "?";
}

inline constexpr std::optional<WeaponType> WeaponTypeFromName(std::string_view name) {
  for (int32_t i = 0; i < kWeaponTypeCount; ++i)
    if (WeaponTypeName(static_cast<WeaponType>(i)) == name) return static_cast<WeaponType>(i);
  return std::nullopt;
}
