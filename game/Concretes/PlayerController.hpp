#pragma once
// The player character: targets the nearest enemy and throws weapons at it.
//
// This is the narrow face the game controller calls; the combat issue (14) fills
// in the character (its soldier base, health, attack and walking). It keeps a
// static Instance of its own, set when it is created. Until one is in the scene,
// the controller skips these calls.

#include "Concretes/WeaponType.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

class PlayerController : public engine::Component {
 public:
  static PlayerController* Instance() { return _instance.Get(); }

  void OnCreated() override { _instance = this; }

  // Walks on the spot (true) while the scenery moves, or stands (false).
  void ToggleWalking(bool walking);
  // The maximum health becomes the base health times `healthMultiplier`.
  void UpdateMaxHealth(float healthMultiplier);
  // Heals `amount` times the maximum health, rounded up, up to the maximum.
  void HealPlayer(float amount);
  // A weapon gear's picture filled up: attack with a weapon of that type.
  void ThrowWeapon(WeaponType weaponType, engine::Transform* gearTransform = nullptr);

 private:
  static inline engine::Ref<PlayerController> _instance;
};
