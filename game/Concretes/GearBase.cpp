/*
 * Carries a gear through a drag and through its changes of slot, value and look. A press records
 * where the gear came from, each drag step moves it to the point under the pointer, and the
 * release helpers then measure distances so that the caller can merge it, seat it, throw it away
 * or put it back. The slot link is kept during the drag, so a return has only the transform to
 * restore. Seating and merging advance a shared change counter.
 */
#include "Concretes/GearBase.hpp"

#include <cstddef>
#include <glm/geometric.hpp>
#include <string>

#include "Concretes/AudioManager.hpp"
#include "Concretes/Gear.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/TutorialManager.hpp"
#include "engine/camera.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/pointer.hpp"
#include "engine/render.hpp"
#include "engine/tween.hpp"

namespace {
constexpr const char* kTrashTag = "Trash";
// A dragged gear keeps this depth whatever surface the pointer's ray meets.
constexpr float kDragZ = -3.0f;
}  // namespace

void GearBase::SetMeshRenderer(engine::MeshRenderer* renderer) { _meshRenderer = renderer; }
void GearBase::SetGearValueText(engine::TextLabel3D* text) { _gearValueText = text; }
void GearBase::SetHitVFX(engine::ParticleEffect* effect) { _hitVFX = effect; }
void GearBase::SetMergeVFX(engine::ParticleEffect* effect) { _mergeVFX = effect; }
engine::MeshRenderer* GearBase::MeshRendererOf() const { return _meshRenderer.Get(); }
engine::TextLabel3D* GearBase::GearValueText() const { return _gearValueText.Get(); }

bool GearBase::IsTutorialFinished() {
  const TutorialManager* tutorial = TutorialManager::Instance();
  return !tutorial || tutorial->IsTutorialFinished();
}

bool GearBase::RefusesPointer() const { return !_isMovable || (_isWeaponGear && !IsTutorialFinished()); }

void GearBase::StartBoardBottomSlotCheck() {
  if (SlotManager* board = SlotManager::Instance()) board->CheckForEmptyBottomSlot();
}

void GearBase::StartBoardWeaponGearCheck() {
  if (SlotManager* board = SlotManager::Instance()) board->StartWeaponGearCheck();
}

void GearBase::OnTriggerEntered(engine::Collider& other) {
  if (!other.sceneObject().CompareTag(kTrashTag)) return;
  ++_trashContacts;
  _isOnTrash = true;
  _trashVolume = other;
}

void GearBase::OnTriggerExited(engine::Collider& other) {
  if (!other.sceneObject().CompareTag(kTrashTag)) return;
  // An exit without a counted entry must not take the count below zero, or later entries would be
  // cancelled out too early.
  if (_trashContacts > 0) --_trashContacts;
  _isOnTrash = _trashContacts > 0;
}

void GearBase::OnPointerPressed() {
  if (RefusesPointer()) return;
  engine::Transform& t = transform();
  // Position and parent are recorded before the first drag step moves the gear;
  // ReturnToOriginalPosition relies on both.
  _originalPosition = t.Position();
  _originalParent = t.Parent() ? &t.Parent()->sceneObject() : nullptr;
  _isMoving = true;
  // The pulse ends before the store scale below is set, or it would go on writing its own scale
  // over it.
  if (_mergePulse) {
    _mergePulse.Kill(false);
    t.SetLocalScale(engine::Vector3(_mergePulseScale));
  }
  if (_isWeaponGear && _slot && _slot->GetSlotType() == SlotType::StoreSlot) t.SetLocalScale(engine::Vector3(3.25f));
  StartBoardWeaponGearCheck();
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayClickSelectSound();
}

void GearBase::OnPointerDragged() {
  if (RefusesPointer()) return;
  FollowPointer();
}

// Without a main camera, or with nothing under the ray, the gear stays where it is.
void GearBase::FollowPointer() {
  engine::Engine& e = engine();
  const engine::Camera* camera = engine::Camera::Main();
  if (!camera) return;
  engine::RaycastHit hit;
  if (!engine::PhysicsWorld::Of(e).Raycast(camera->ScreenPointToRay(engine::Pointer::Of(e).Position()), hit)) return;
  transform().SetPosition({hit.point.x, hit.point.y, kDragZ});
}

bool GearBase::IsPointerOverTrash() {
  // A release that comes at a new spot with no drag step between has had no
  // physics step there to meet the trash: the trash is then looked up once.
  if (!_trashVolume) {
    if (engine::SceneObject* trash = engine().FindWithTag(kTrashTag).Get())
      _trashVolume = trash->GetComponent<engine::Collider>();
  }
  const engine::Collider* trash = _trashVolume.Get();
  const engine::Camera* camera = engine::Camera::Main();
  if (!trash || !trash->IsActiveAndEnabled() || !camera) return false;
  // The ray is tested against the trash shape alone, so the held gear or another collider in front
  // does not block it.
  const engine::Ray ray = camera->ScreenPointToRay(engine::Pointer::Of(engine()).Position());
  engine::collision::RayContact contact;
  return engine::collision::Raycast(trash->WorldShape(), ray, camera->RayLengthToFarPlane(ray), contact);
}

bool GearBase::IsStoreOffer() const {
  const Slot* slot = _slot.Get();
  return slot && slot->GetSlotType() == SlotType::StoreSlot;
}

// With a board distance of 1.5, a store slot 1.2 away sends the offer back; a tie does too.
// Without a board there is nowhere else to go, so the answer is yes.
bool GearBase::IsPutBackInStore(float boardDistance) const {
  if (!IsStoreOffer()) return false;
  const SlotManager* board = SlotManager::Instance();
  if (!board) return true;
  for (const Slot* slot : board->GearStoreSlots())
    if (DistanceTo(slot) <= boardDistance) return true;
  return false;
}

float GearBase::DistanceTo(const Slot* slot) const {
  return slot ? glm::distance(transform().Position(), slot->transform().Position()) : kNothingInReach;
}

// The distance runs to the candidate's slot, not to the candidate itself. A candidate without a
// slot counts as out of reach, though _collidingGear still holds it.
float GearBase::FindCollidingGear(const SlotManager& board, bool includeBottomSlots) {
  GearBase* g = board.FindNearestGear(this, includeBottomSlots);
  _collidingGear = g;
  return DistanceTo(g ? g->ParentSlot() : nullptr);
}

void GearBase::MoveIntoSlot(Slot& slot, float scale) {
  // The old slot is emptied first: if both slots are the same one, the reverse order would leave
  // it without its gear.
  if (_slot) _slot->SetChildGear(nullptr);
  slot.SetChildGear(this);
  SetSlot(&slot, false, false);
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayGearAddDropSound();
  engine::Transform& t = transform();
  t.SetParent(&slot.transform(), true);
  // These values are relative to the slot, so they are set after the parent has changed.
  t.SetLocalPosition(_gearStartPosition);
  t.SetLocalScale(engine::Vector3(scale));
  t.SetLocalRotation(engine::math::Identity());
  if (_hitVFX) _hitVFX->Play();
}

void GearBase::UpdateValueText(bool updateColor) {
  if (engine::TextLabel3D* text = _gearValueText.Get()) text->text = std::to_string(_gearValue);
  if (!updateColor) return;
  engine::MeshRenderer* renderer = _meshRenderer.Get();
  const SlotManager* board = SlotManager::Instance();
  if (!renderer || !board) return;
  const auto& materials = board->GearMaterials();
  if (materials.empty()) return;
  // Value 1 has index 0. With 8 materials, value 3 takes index 2 and value 12 stays on the last,
  // index 7.
  const size_t n = materials.size();
  // Values below 1 never occur on a plain gear; they would take the first look.
  const size_t index = _gearValue > static_cast<int32_t>(n) ? n - 1
                       : _gearValue < 1                     ? 0
                                                            : static_cast<size_t>(_gearValue - 1);
  renderer->SetMaterial(materials[index]);
}

void GearBase::SetGearValue(int32_t gearValue, bool updateColor) {
  _gearValue = gearValue;
  UpdateValueText(updateColor);
}

// Links gear and slot in both directions but does not empty the former slot; MoveIntoSlot does
// that beforehand. A null slot is oriented like cell 0.
void GearBase::SetSlot(Slot* slot, bool isBigWeapon, bool isCreatedNow) {
  NoteBoardChange();
  if (isCreatedNow && _hitVFX) _hitVFX->Play();
  _slot = slot;
  if (slot) slot->SetChildGear(this);
  const int32_t i = slot ? slot->SlotIndex() : 0;
  // Cells count in rows of six, and adding the row number turns the alternation into a
  // checkerboard. Cell 1 gives 1 + 0, odd; cell 6, just below cell 0 in the count, gives 6 + 1,
  // also odd.
  const bool odd = (i + i / 6) % 2 != 0;
  const float tilt = isBigWeapon ? (odd ? 26.0f : 13.0f) : (odd ? 22.5f : 0.0f);
  if (_gearTransform) _gearTransform->transform().SetLocalEulerAngles({tilt, 90.0f, 270.0f});
}

// The caller decides that the two gears match; no values are compared here.
void GearBase::MergeWithGear(Gear* otherGear) {
  ++_gearValue;
  ++_mergeCount;
  NoteBoardChange();
  UpdateValueText(true);
  if (otherGear) engine().Destroy(otherGear->sceneObject());
  StartBoardBottomSlotCheck();
  if (_mergeVFX) _mergeVFX->Play();
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayGearMergeSound();
  // A pulse that is still running when the next merge comes ends at its own start.
  if (_mergePulse) {
    _mergePulse.Kill(false);
    transform().SetLocalScale(engine::Vector3(_mergePulseScale));
  }
  // Read only after an old pulse has been undone; a scale caught halfway would become the new
  // resting size and the gear would grow with each quick merge.
  const float s = transform().LocalScale().x;
  _mergePulseScale = s;
  // The way back is stored in _mergePulse as well, so a press or another merge can stop either
  // half. From scale 1 the gear goes to 1.2 and back in 0.4 seconds.
  _mergePulse = Tweens(*this).ScaleTo(s * 1.2f, 0.2f).OnComplete([this, s] { _mergePulse = Tweens(*this).ScaleTo(s, 0.2f); });
}

void GearBase::ThrowToTrash() {
  // The slot is emptied before the board check starts, so the check does not find the thrown gear
  // there.
  if (_slot) _slot->SetChildGear(nullptr);
  sceneObject().SetActive(false);
  engine::Log::Info("Trash!");
  StartBoardBottomSlotCheck();
}

void GearBase::ReturnToOriginalPosition() {
  engine::Transform& t = transform();
  t.SetPosition(_originalPosition);
  engine::SceneObject* parent = _originalParent.Get();
  t.SetParent(parent ? &parent->transform() : nullptr, true);
  if (_isWeaponGear && _slot && _slot->GetSlotType() == SlotType::StoreSlot) t.SetLocalScale(engine::Vector3(2.0f));
}

void GearBase::ScaleWeaponSprite() {
  if (!_isWeaponGear || !_weaponSprite) return;
  if (_weaponSpritePulse) {
    _weaponSpritePulse.Kill(false);
    _weaponSprite->transform().SetLocalScale(engine::Vector3(_weaponSpriteScale));
  }
  // _weaponSpriteScale must already hold the picture's resting scale, since its initial 0 would
  // shrink the picture to nothing. The two yoyo loops go up and back, 0.12 seconds each.
  const float k = _weaponSpriteScale * 1.2f;
  _weaponSpritePulse = Tweens(*this).ScaleTo(*_weaponSprite, k, 0.12f).SetLoops(2, engine::LoopType::Yoyo);
}

void GearBase::SetStaticGearColor(std::shared_ptr<engine::Material> staticGearMaterial) {
  StartRoutine(WaitBeforeChangingColor(std::move(staticGearMaterial)));
}

// The material is taken by value because the routine outlives the call that starts it. Waiting for
// the end of the frame lets the static look replace a value material set earlier in that frame.
engine::Routine GearBase::WaitBeforeChangingColor(std::shared_ptr<engine::Material> staticGearMaterial) {
  co_await engine::EndOfFrame{};
  if (engine::MeshRenderer* renderer = _meshRenderer.Get()) renderer->SetMaterial(staticGearMaterial);
}
