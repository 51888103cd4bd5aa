#pragma once
// A weapon gear: the board's link to combat. Every step of the rotation chain
// that turns it fills its picture by a share that grows with the gears connected
// to an initial gear and with the gear-effect upgrade; each full picture asks the
// player character to throw a weapon of its type. A small one occupies one grid
// cell, a big one a 2 x 2 block. Weapon gears never merge and never go into the
// bottom row.

#include <cstdint>
#include <vector>

#include "Concretes/GearBase.hpp"
#include "Concretes/WeaponType.hpp"
#include "engine/ref.hpp"
#include "engine/tween.hpp"

namespace engine {
class Image;
}

class WeaponGear : public GearBase {
 public:
  WeaponGear() { _isWeaponGear = true; }

  // Editor values.
  void SetWeaponType(WeaponType weaponType) { _weaponType = weaponType; }
  void SetWeaponImage(engine::Image* image);
  void SetFillAmount(float fillAmount) { _fillAmount = fillAmount; }
  void SetIsBig(bool isBig) { _isBig = isBig; }

  WeaponType GearWeaponType() const { return _weaponType; }
  bool IsBig() const { return _isBig; }
  engine::Image* WeaponImage() const;
  float CurrentFillAmount() const { return _currentFillAmount; }
  // The cells of a big weapon gear on the grid, in the order it took them.
  std::vector<Slot*> Slots() const;

  // For observers: steps that filled this gear, the share the last one added, and
  // how many times it has asked for a throw.
  uint32_t FillStepCount() const { return _fillStepCount; }
  float LastFillIncrement() const { return _lastFillIncrement; }
  uint32_t ThrowRequestCount() const { return _throwRequestCount; }

  void OnFirstFrame() override;
  void OnPointerReleased() override;

  // One step of the chain on this gear.
  void FillWeaponImage();
  // Appends `slot` to the gear's cells and seats the gear in it.
  void SetSlots(Slot* slot);

 private:
  void AdjustForSmallWeaponGear();
  void AdjustForBigWeaponGear();
  void ThrowOnce();

  WeaponType _weaponType = WeaponType::Axe;
  engine::Ref<engine::Image> _weaponImage;
  float _fillAmount = 0.25f;
  bool _isBig = false;
  std::vector<engine::Ref<Slot>> _slots;
  float _currentFillAmount = 0.0f;

  uint32_t _fillStepCount = 0;
  float _lastFillIncrement = 0.0f;
  uint32_t _throwRequestCount = 0;
};
