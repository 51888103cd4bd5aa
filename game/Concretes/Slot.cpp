/*
 * Links a slot to its gear and to its store visuals through references it does not own. Whether
 * the slot is free is a flag of its own, since a slot can be blocked with no gear in it.
 */
#include "Concretes/Slot.hpp"

#include "Concretes/GearBase.hpp"
#include "engine/engine.hpp"
#include "engine/render.hpp"

void Slot::SetSlotTint(engine::SceneObject* tint) { _slotTint = tint; }
void Slot::SetCoinBackground(engine::SpriteRenderer* badge) { _coinBackground = badge; }
void Slot::SetGearPriceText(engine::TextLabel3D* text) { _gearPriceText = text; }
engine::SceneObject* Slot::SlotTint() const { return _slotTint.Get(); }
engine::SpriteRenderer* Slot::CoinBackground() const { return _coinBackground.Get(); }
engine::TextLabel3D* Slot::GearPriceText() const { return _gearPriceText.Get(); }

void Slot::SetChildGear(GearBase* childGear) {
  _childGear = childGear;
  _isEmpty = childGear == nullptr;
}

void Slot::DestroyChildGear() {
  GearBase* gear = _childGear.Get();
  // A slot blocked without a gear leaves here and stays blocked.
  if (!gear) return;
  engine().Destroy(gear->sceneObject());
  _childGear.Reset();
  _isEmpty = true;
}
