#pragma once
// One cell of the board's grid, of the bottom row or of the gear store. It knows
// its kind, its index in the grid, the gear seated in it and whether it is free.
//
// A slot can be full without a gear: the cells on which initial gears stand. A
// big weapon gear is the child of four grid slots at once. The slot does not own
// its gear; DestroyChildGear is its only operation that destroys one.

#include <cstdint>

#include "Concretes/SlotType.hpp"
#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

class GearBase;
namespace engine {
class SceneObject;
class SpriteRenderer;
class TextLabel3D;
}  // namespace engine

class Slot : public engine::Component {
 public:
  explicit Slot(SlotType slotType = SlotType::GridSlot) : _slotType(slotType) { receivesFrameCalls_ = false; }

  // Editor values of store slots: the overlay shown once the offer is bought, the
  // price badge, the price written on it, and the badge colour while the player
  // cannot afford the offer.
  void SetSlotTint(engine::SceneObject* tint);
  void SetCoinBackground(engine::SpriteRenderer* badge);
  void SetGearPriceText(engine::TextLabel3D* text);
  void SetDisabledColor(const engine::Color& color) { _disabledColor = color; }
  engine::SceneObject* SlotTint() const;
  engine::SpriteRenderer* CoinBackground() const;
  engine::TextLabel3D* GearPriceText() const;
  const engine::Color& DisabledColor() const { return _disabledColor; }
  int32_t GearPrice() const { return _gearPrice; }

  GearBase* ChildGear() const { return _childGear.Get(); }
  SlotType GetSlotType() const { return _slotType; }
  int32_t SlotIndex() const { return _slotIndex; }
  bool IsEmpty() const { return _isEmpty; }

  void SetSlotIndex(int32_t slotIndex) { _slotIndex = slotIndex; }
  // Seats `childGear`, or with none frees the slot.
  void SetChildGear(GearBase* childGear);
  // Blocks the slot without seating a gear; a seated gear stays.
  void SetFull() { _isEmpty = false; }
  // Destroys the seated gear's object and frees the slot; without a gear, nothing.
  void DestroyChildGear();
  bool IsSameGear(const GearBase* gear) const { return gear && _childGear.Get() == gear; }

 private:
  SlotType _slotType;
  engine::Ref<engine::SceneObject> _slotTint;
  engine::Ref<engine::SpriteRenderer> _coinBackground;
  engine::Ref<engine::TextLabel3D> _gearPriceText;
  engine::Color _disabledColor{0.55f, 0.55f, 0.55f, 1.0f};
  engine::Ref<GearBase> _childGear;
  int32_t _slotIndex = 0;
  int32_t _gearPrice = 0;
  bool _isEmpty = true;
};
