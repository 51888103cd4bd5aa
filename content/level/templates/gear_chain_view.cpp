/*
 * Each late frame derives the wheel's turn and the glow from the gear's slot and the board,
 * writing either only when it changes.
 */
#include "level/templates/gear_chain_view.hpp"

#include "Concretes/GearBase.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"

namespace content {

void GearChainView::OnLateFrame() {
  GearBase* gear = gear_.Get();
  engine::SceneObject* wheel = wheel_.Get();
  engine::SceneObject* glow = glow_.Get();
  if (!gear || !wheel || !glow) return;
  const Slot* slot = gear->ParentSlot();
  const bool onGrid = slot && slot->GetSlotType() == SlotType::GridSlot;
  // Cells alternate like a chequerboard; only the grid's cells mesh.
  const int index = onGrid ? slot->SlotIndex() : 0;
  // Six cells to a row: index 7 is row 1, column 1, parity 0; index 8 gives parity 1.
  const int parity = onGrid ? (index / 6 + index % 6) % 2 : 0;
  if (parity != parity_) {
    parity_ = parity;
    wheel->transform().SetLocalEulerAngles({0.0f, parity ? halfTooth_ : 0.0f, 0.0f});
  }
  SlotManager* board = SlotManager::Instance();
  // onGrid is tested first because index falls back to 0, a real cell.
  const bool counted = onGrid && board && board->IsSlotVisited(index) && !gear->IsMoving();
  if (glow->ActiveSelf() != counted) glow->SetActive(counted);
}

}  // namespace content
