#include "Concretes/Gear.hpp"

#include <algorithm>

#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/TutorialManager.hpp"
#include "engine/render.hpp"


void Gear::OnPointerReleased() {
  // Only a gear whose press was taken decides anything: a gear that was refused
  // at the press was never lifted.
  if (!_isMoving) return;
  SlotManager* board = SlotManager::Instance();
  if (!_isMovable || !board) {
    // Made unmovable while held (a store offer the player can no longer pay
    // for): it goes back instead of staying where it was let go.
    _isMoving = false;
    RefuseDrop();
    if (board) board->StartWeaponGearCheck();
    return;
  }
  _isMoving = false;
  FollowPointer();
  Slot* e = board->FindNearestEmptySlot(this, true);
  const float a = DistanceTo(e);
  const float b = FindCollidingGear(*board, true);
  GearBase* g = _collidingGear.Get();

  if (IsPutBackInStore(std::min(a, b))) {
    ReturnToOriginalPosition();
  } else if (g && g->GearValue() == _gearValue && b <= a && g->GearValue() < _maxGearValue && g->IsMergeble() &&
             _isMergeble) {
    if (_slot) _slot->SetChildGear(nullptr);
    g->MergeWithGear(this);
    if (!IsTutorialFinished()) TutorialManager::Instance()->DisableMergeTutorial();
  } else if (IsPointerOverTrash() && _isMovable && IsTutorialFinished()) {
    // An offer let go over the trash was never bought: it goes back to the store.
    if (IsStoreOffer()) {
      RefuseDrop();
    } else {
      ThrowToTrash();
    }
  } else if (a < b && e) {
    MoveIntoSlot(*e, e->GetSlotType() == SlotType::BottomSlot ? 1.3f : 1.0f);
    if (!IsTutorialFinished()) TutorialManager::Instance()->DisableMoveTutorial();
    board->CheckForEmptyBottomSlot();
  } else {
    RefuseDrop();
  }
  board->StartWeaponGearCheck();
}
