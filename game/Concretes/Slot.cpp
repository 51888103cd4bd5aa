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
  const bool heldOffer = !_isEmpty;
  _childGear = childGear;
  _isEmpty = childGear == nullptr;
  if (_slotType != SlotType::StoreSlot) return;
  if (childGear) {
    PriceStoreOffer();
  } else if (heldOffer) {
    // Only an offer that was there is paid for: freeing an empty store slot again charges nothing.
    SettleStorePurchase();
  }
}

void Slot::DestroyChildGear() {
  GearBase* gear = _childGear.Get();
  if (!gear) return;
  engine().Destroy(gear->sceneObject());
  _childGear.Reset();
  _isEmpty = true;
}
