#pragma once
// The pool of one weapon type, and the registry through which the player
// character finds the pool of a type. Pools register in the order they are
// created; with two pools of one type, the first one created serves.

#include <vector>

#include "Concretes/WeaponController.hpp"
#include "Concretes/WeaponType.hpp"
#include "Quenvale/Abstracts/Patterns/GenericPoolManager.hpp"
#include "engine/ref.hpp"

class WeaponPoolManager : public Quenvale::Abstracts::Patterns::GenericPoolManager<WeaponController> {
 public:
  WeaponPoolManager() = default;

  // The first registered pool of `weaponType`, or null.
  static WeaponPoolManager* GetPoolManager(WeaponType weaponType);
  // The first registered pool, or null.
  static WeaponPoolManager* GetPoolManager();
  static const std::vector<engine::Ref<WeaponPoolManager>>& PoolManagers() { return _poolManagers; }

  void OnCreated() override;
  void OnDestroyed() override;

  void SetWeaponType(WeaponType type) { _weaponType = type; }
  WeaponType GetWeaponType() const { return _weaponType; }

 private:
  WeaponType _weaponType = WeaponType::Axe;
  static inline std::vector<engine::Ref<WeaponPoolManager>> _poolManagers;
};
