#include "Concretes/Gear.hpp"

#include <glm/geometric.hpp>

#include "Concretes/AudioManager.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/TutorialManager.hpp"
#include "engine/render.hpp"

namespace {
constexpr float kNothingInReach = 1000.0f;
}

void Gear::OnPointerReleased() {
  // Only a gear whose press was taken decides anything: a gear that was refused
  // at the press was never lifted.
  if (!_isMoving) return;
  SlotManager* board = SlotManager::Instance();
  if (!_isMovable || !board) {
    // Made unmovable while held (a store offer the player can no longer pay
    // for): it goes back instead of staying where it was let go.
    _isMoving = false;
    ReturnToOriginalPosition();
    if (board) board->StartWeaponGearCheck();
    return;
  }
  _isMoving = false;
  const engine::Vector3 p = transform().Position();
  Slot* e = board->FindNearestEmptySlot(this, true);
  const float a = e ? glm::distance(p, e->transform().Position()) : kNothingInReach;
  GearBase* g = board->FindNearestGear(this, true);
  _collidingGear = g;
  Slot* gSlot = g ? g->ParentSlot() : nullptr;
  const float b = gSlot ? glm::distance(p, gSlot->transform().Position()) : kNothingInReach;

  if (g && g->GearValue() == _gearValue && b <= a && g->GearValue() < _maxGearValue && g->IsMergeble() &&
      _isMergeble) {
    if (_slot) _slot->SetChildGear(nullptr);
    g->MergeWithGear(this);
    if (!IsTutorialFinished()) TutorialManager::Instance()->DisableMergeTutorial();
  } else if (_isOnTrash && _isMovable && IsTutorialFinished()) {
    ThrowToTrash();
  } else if (a < b && e) {
    if (_slot) _slot->SetChildGear(nullptr);
    e->SetChildGear(this);
    SetSlot(e, false, false);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayGearAddDropSound();
    engine::Transform& t = transform();
    t.SetParent(&e->transform(), true);
    t.SetLocalPosition(_gearStartPosition);
    if (!IsTutorialFinished()) TutorialManager::Instance()->DisableMoveTutorial();
    t.SetLocalScale(engine::Vector3(e->GetSlotType() == SlotType::BottomSlot ? 1.3f : 1.0f));
    t.SetLocalRotation(engine::math::Identity());
    board->CheckForEmptyBottomSlot();
    if (_hitVFX) _hitVFX->Play();
  } else {
    ReturnToOriginalPosition();
  }
  board->StartWeaponGearCheck();
}
