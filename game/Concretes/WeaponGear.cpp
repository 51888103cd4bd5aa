/*
 * Settles where a weapon gear lands when the pointer lets it go, and turns steps of the rotation
 * chain into throws. A release ends in the store, the trash, a new place on the grid or back where
 * the drag began, and each handled release then asks the board for a weapon gear check. Filling is
 * separate from dragging: each step adds to a running fraction, whose whole parts become throws
 * and whose rest carries over, with the picture's tweens following behind.
 */
#include "Concretes/WeaponGear.hpp"

#include <algorithm>
#include <cmath>

#include "Concretes/AudioManager.hpp"
#include "Concretes/GameManager.hpp"
#include "Concretes/PlayerController.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "engine/engine.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"

namespace {
constexpr float kFillStepSeconds = 0.1f;
}  // namespace

void WeaponGear::SetWeaponImage(engine::Image* image) { _weaponImage = image; }
engine::Image* WeaponGear::WeaponImage() const { return _weaponImage.Get(); }

// Cells that no longer exist are skipped, so the result can be shorter than the stored list.
std::vector<Slot*> WeaponGear::Slots() const {
  std::vector<Slot*> out;
  for (const auto& slot : _slots)
    if (slot) out.push_back(slot.Get());
  return out;
}

void WeaponGear::OnFirstFrame() {
  _gearValue = -1;
  if (_weaponSprite) _weaponSpriteScale = _weaponSprite->transform().LocalScale().x;
}

void WeaponGear::OnPointerReleased() {
  // As with plain gears, only a release that follows a taken press decides.
  if (!_isMoving) return;
  SlotManager* board = SlotManager::Instance();
  if (!_isMovable || !IsTutorialFinished() || !board) {
    _isMoving = false;
    ReturnToOriginalPosition();
    if (board) board->StartWeaponGearCheck();
    return;
  }
  FollowPointer();
  if (IsPointerOverTrash() && IsStoreOffer()) {
    // Never bought: an offer let go over the trash goes back to the store.
    _isMoving = false;
    ReturnToOriginalPosition();
  } else if (IsPointerOverTrash()) {
    _isMoving = false;
    ThrowToTrash();
    for (auto& slot : _slots)
      if (slot) slot->SetChildGear(nullptr);
    _slots.clear();
  } else if (_isBig) {
    AdjustForBigWeaponGear();
  } else {
    AdjustForSmallWeaponGear();
  }
  board->StartWeaponGearCheck();
}

void WeaponGear::AdjustForSmallWeaponGear() {
  SlotManager& board = *SlotManager::Instance();
  _isMoving = false;
  const float a = FindCollidingGear(board, false);
  Slot* e = board.FindNearestEmptySlot(this, false);
  const float b = DistanceTo(e);
  if (IsPutBackInStore(std::min(a, b))) {
    ReturnToOriginalPosition();
  } else if (b < a && e) {
    MoveIntoSlot(*e, 1.0f);
  } else {
    ReturnToOriginalPosition();
  }
}

void WeaponGear::AdjustForBigWeaponGear() {
  SlotManager& board = *SlotManager::Instance();
  _isMoving = false;
  const float a = FindCollidingGear(board, false);
  const auto block = board.FindNearestEmptySlots(this);
  const float b = block ? DistanceTo((*block)[0]) : kNothingInReach;
  // Reading block further down rests on this test: without a block b is kNothingInReach, so b < a
  // fails as long as FindCollidingGear returns nothing larger.
  if (IsPutBackInStore(std::min(a, b)) || !(b < a)) {
    ReturnToOriginalPosition();
    return;
  }
  // Old cells are let go before new ones are taken; in the other order, a cell shared by both
  // blocks would end up without its gear.
  if (_slot) _slot->SetChildGear(nullptr);
  for (auto& slot : _slots)
    if (slot) slot->SetChildGear(nullptr);
  _slots.clear();
  Slot* anchor = nullptr;
  for (Slot* cell : *block) {
    SetSlots(cell);
    // The cell with the highest index becomes the parent, whatever order the block lists them in.
    if (!anchor || cell->SlotIndex() > anchor->SlotIndex()) anchor = cell;
  }
  engine::Transform& t = transform();
  t.SetParent(&anchor->transform(), true);
  t.SetLocalScale(engine::Vector3(2.0f));
  t.SetLocalPosition({-0.5f, 0.5f, -0.65f});
  t.SetLocalRotation(engine::math::Identity());
  SetSlot(anchor, true, false);
  if (_hitVFX) _hitVFX->Play();
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayGearAddDropSound();
}

void WeaponGear::SetSlots(Slot* slot) {
  if (!slot) return;
  _slots.emplace_back(slot);
  slot->SetChildGear(this);
}

void WeaponGear::FillWeaponImage() {
  const SlotManager* board = SlotManager::Instance();
  const GameManager* game = GameManager::Instance();
  const int32_t count = board ? board->ActiveGearCount() : 0;
  const int32_t effect = game ? game->GearEffect() : 0;
  // With a share of 0.25, three active gears and effect 0 this adds 0.75; on a carry of 0.5 the
  // total is 1.25, so one throw and 0.25 kept.
  const float increment = _fillAmount * static_cast<float>(count * (effect + 1));
  ++_fillStepCount;
  NoteBoardChange();
  _lastFillIncrement = increment;
  const float total = _currentFillAmount + increment;
  const float whole = std::floor(total);
  const int n = static_cast<int>(whole);
  const float rest = total - whole;
  // The carry is the count's own: steps that come faster than the picture's
  // tweens end (a quick chain, the speed-up) must not start from a stale one.
  _currentFillAmount = rest;
  engine::Image* image = _weaponImage.Get();
  if (!image) {
    // No picture to fill: the throws still follow the same count.
    for (int i = 0; i < n; ++i) ThrowOnce();
    return;
  }
  engine::Sequence sequence = Tweens(*this).NewSequence();
  for (int i = 0; i < n; ++i)
    sequence.Append(Tweens(*this).FillTo(*image, 1.0f, kFillStepSeconds).SetEase(engine::Ease::Linear).OnComplete([this] {
      // Emptied before the next tween of the sequence, which then climbs from zero; the throw
      // happens even if the picture has gone meanwhile.
      if (engine::Image* picture = _weaponImage.Get()) picture->SetFillAmount(0.0f);
      ThrowOnce();
    }));
  if (rest > 0.0f) sequence.Append(Tweens(*this).FillTo(*image, rest, kFillStepSeconds).SetEase(engine::Ease::Linear));
}

void WeaponGear::ThrowOnce() {
  // Counts requests, so it rises even when there is no player to throw.
  ++_throwRequestCount;
  if (PlayerController* player = PlayerController::Instance()) player->ThrowWeapon(_weaponType, &transform());
  ScaleWeaponSprite();
}
