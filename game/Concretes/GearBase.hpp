#pragma once
// What every gear that sits in a slot shares, plain gears (Gear) and weapon
// gears (WeaponGear): its value and flags, following the pointer while dragged,
// noticing the trash area, seating itself in a slot with the orientation that
// makes neighbouring gears mesh, absorbing an equal gear and showing its value
// as a number and a colour.

#include <cstdint>
#include <memory>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/ref.hpp"
#include "engine/routine.hpp"
#include "engine/scene_object.hpp"
#include "engine/tween.hpp"

namespace engine {
class Material;
class MeshRenderer;
class ParticleEffect;
class TextLabel3D;
}  // namespace engine

class Gear;
class Slot;
class SlotManager;

class GearBase : public engine::Component, public engine::TriggerReceiver {
 public:
  // Editor values.
  void SetGearTransform(engine::SceneObject* body) { _gearTransform = body; }
  void SetWeaponSprite(engine::SceneObject* sprite) { _weaponSprite = sprite; }
  void SetMeshRenderer(engine::MeshRenderer* renderer);
  void SetGearValueText(engine::TextLabel3D* text);
  void SetHitVFX(engine::ParticleEffect* effect);
  void SetMergeVFX(engine::ParticleEffect* effect);
  void SetIsWeaponGear(bool isWeaponGear) { _isWeaponGear = isWeaponGear; }

  // Read-only values.
  Slot* ParentSlot() const { return _slot.Get(); }
  static int32_t MaxGearValue() { return _maxGearValue; }
  int32_t GearValue() const { return _gearValue; }
  bool IsMoving() const { return _isMoving; }
  bool IsMovable() const { return _isMovable; }
  bool IsMergeble() const { return _isMergeble; }
  bool IsWeaponGear() const { return _isWeaponGear; }
  bool IsOnTrash() const { return _isOnTrash; }
  // An offer still seated in a store slot: not the player's until it lands on the board.
  bool IsStoreOffer() const;
  engine::Transform* GearTransform() const { return _gearTransform ? &_gearTransform->transform() : nullptr; }
  engine::MeshRenderer* MeshRendererOf() const;
  engine::TextLabel3D* GearValueText() const;
  // Times this gear has received a merge, for observers.
  uint32_t MergeCount() const { return _mergeCount; }
  // Moves whenever any gear is made or seated, steps, fills or merges: an
  // observer of the board has nothing new to look at while it stands still.
  static uint64_t BoardChanges() { return _boardChanges; }
  static void NoteBoardChange() { ++_boardChanges; }

  void OnTriggerEntered(engine::Collider& other) override;
  void OnTriggerExited(engine::Collider& other) override;
  void OnPointerPressed() override;
  void OnPointerDragged() override;

  // Writes the value on the gear and, with `updateColor`, gives it its value's material.
  void UpdateValueText(bool updateColor);
  void SetGearValue(int32_t gearValue, bool updateColor);
  // Seats the gear in `slot` and orients its turning body for the cell.
  void SetSlot(Slot* slot, bool isBigWeapon, bool isCreatedNow);
  // This gear absorbs `otherGear`: one value up, the other one destroyed.
  void MergeWithGear(Gear* otherGear);
  void ThrowToTrash();
  void ReturnToOriginalPosition();
  // The pulse of the weapon picture after a throw.
  void ScaleWeaponSprite();
  void SetStaticGearColor(std::shared_ptr<engine::Material> staticGearMaterial);
  void SetMovable(bool movable) { _isMovable = movable; }
  void SetMergeble(bool isMergeble) { _isMergeble = isMergeble; }

  // Timed routine: at the end of this frame the gear takes the static look.
  engine::Routine WaitBeforeChangingColor(std::shared_ptr<engine::Material> staticGearMaterial);

 protected:
  // Tutorial state as the gears see it; no tutorial in the scene counts as finished.
  static bool IsTutorialFinished();
  // The press and drag refusal: unmovable gears, and weapon gears during the tutorial.
  bool RefusesPointer() const;
  // The gear goes to where the pointer is: every drag step, and the release,
  // which may come at a new spot with no drag step between.
  void FollowPointer();
  // A release throws the gear away only with the pointer itself over the trash:
  // a large gear (a store offer at scale 2) reaches the trash with its volume
  // from the bottom row.
  bool IsPointerOverTrash();
  // A store offer let go nearer to a store slot than to `boardDistance` (the
  // place on the board it would take) goes back unpaid: that is putting it back.
  bool IsPutBackInStore(float boardDistance) const;
  // Distance standing for "nothing in reach" in the release decisions.
  static constexpr float kNothingInReach = 1000.0f;
  // Finds the gear nearest to this one (the merge candidate, kept in
  // _collidingGear) and answers the distance to its slot, or kNothingInReach.
  float FindCollidingGear(const SlotManager& board, bool includeBottomSlots);
  // Distance from this gear to `slot`, or kNothingInReach without one.
  float DistanceTo(const Slot* slot) const;
  // Takes this gear out of its slot and seats it in `slot`: under the slot's
  // transform at the seat's place, upright, at `scale`, with the drop sound and
  // the landing effect.
  void MoveIntoSlot(Slot& slot, float scale);
  // Starts a new run of the board's buy-button check.
  static void StartBoardBottomSlotCheck();
  static void StartBoardWeaponGearCheck();

  engine::Ref<engine::SceneObject> _gearTransform;
  engine::Ref<engine::SceneObject> _weaponSprite;
  engine::Ref<engine::MeshRenderer> _meshRenderer;
  engine::Ref<engine::TextLabel3D> _gearValueText;
  engine::Ref<engine::ParticleEffect> _hitVFX;
  engine::Ref<engine::ParticleEffect> _mergeVFX;
  bool _isWeaponGear = false;
  engine::Vector3 _gearStartPosition{0.0f, 0.0f, -0.5f};
  engine::Vector3 _originalPosition{0.0f, 0.0f, 0.0f};
  engine::Ref<engine::SceneObject> _originalParent;  // the object of the parent transform
  engine::Ref<Slot> _slot;
  engine::Ref<GearBase> _collidingGear;
  static inline int32_t _maxGearValue = 10;
  int32_t _gearValue = 1;
  bool _isMoving = false;
  bool _isOnTrash = false;
  // Contacts with trash volumes under way: a gear's volume may be split over
  // several colliders, and leaving with one of them does not leave the trash.
  int32_t _trashContacts = 0;
  // The trash volume, for the pointer test of a release: the one last entered,
  // or the scene's, looked up by its tag at a release that met none.
  engine::Ref<engine::Collider> _trashVolume;
  bool _isMovable = true;
  bool _isMergeble = true;
  float _weaponSpriteScale = 0.0f;
  uint32_t _mergeCount = 0;
  static inline uint64_t _boardChanges = 0;
  // The merge pulse under way and the scale it returns to: a gear picked up
  // during its pulse is given that scale back, so that the pulse does not undo
  // the scale of the slot it lands in.
  engine::Tween _mergePulse;
  float _mergePulseScale = 1.0f;
  // The throw pulse of the weapon picture under way; a new throw starts its
  // pulse from the picture's own scale, so that pulses close together do not
  // leave the picture enlarged.
  engine::Tween _weaponSpritePulse;
};
