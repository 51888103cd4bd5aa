// SlotManager: buying gears with the buy button, and the gear store's offers.

#include "Concretes/AudioManager.hpp"
#include "Concretes/GameManager.hpp"
#include "Concretes/GearBase.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/TutorialManager.hpp"
#include "Concretes/UIManager.hpp"
#include "engine/engine.hpp"
#include "engine/tween.hpp"

namespace {
constexpr float kBottomGearScale = 1.3f;
constexpr float kStoreGearScale = 2.0f;
constexpr float kStoreScale = 0.8f;
constexpr int32_t kGearPriceStep = 10;
// Positions of the store slots with a role of their own.
constexpr size_t kWeaponOfferPosition = 1;
constexpr size_t kFreeOfferPosition = 2;
}  // namespace

void SlotManager::CreateGear() {
  const int32_t i = GetFirstEmptyBottomSlot();
  if (i == -1) return;
  // The button's own check runs 0.1 s after a purchase: a second tap before it
  // must not buy on credit.
  if (GameManager::Instance()->Coin() < _gearPrice) return;
  Slot* slot = _bottomSlots[static_cast<size_t>(i)].Get();
  engine::Ref<engine::SceneObject> object = engine().Instantiate(_gearPrefab, &slot->transform());
  object->transform().SetLocalScale(engine::Vector3(kBottomGearScale));
  object->transform().SetLocalPosition(_gearStartPosition);
  engine::Ref<GearBase> gear = object->GetComponent<GearBase>();
  gear->SetSlot(slot, false, true);
  AudioManager::Instance()->PlayGearAddDropSound();

  const int32_t bought = _buyGearCount;
  _buyGearCount = bought + 1;
  if (!IsTutorialFinished()) {
    TutorialManager& tutorial = *TutorialManager::Instance();
    if (bought == 0) {
      tutorial.DisableBuyTutorial();
      tutorial.EnableMoveTutorial();
    } else if (bought == 1) {
      tutorial.DisableSecondBuyTutorial();
      tutorial.EnableMergeTutorial();
    }
  }
  // The check waits 0.1 s, so it sees the balance after the payment below.
  StartRoutine(WaitBeforeCheckForEmptyBottomSlot());
  _lastBoughtGearPrice = _gearPrice;
  _lastBoughtGearSlot = i;
  GameManager::Instance()->UpdateCoin(-_gearPrice, false);
  _gearPrice += kGearPriceStep;
  UIManager::Instance()->UpdateGearPriceText(_gearPrice);
  CheckForFightButton();
}

void SlotManager::CreateGearStore() {
  for (size_t p = 0; p < _gearStoreSlots.size(); ++p) {
    Slot* slot = _gearStoreSlots[p].Get();
    if (!slot) continue;
    slot->DestroyChildGear();  // last opening's offer goes unpaid
    engine::Template offer = _gearPrefab;
    // Each weapon-gear template is offered at most once a level; once all have
    // been offered, the weapon position offers a plain gear.
    if (p == kWeaponOfferPosition && !_weaponGearList.empty()) {
      const int k = engine().random().Range(0, static_cast<int>(_weaponGearList.size()));
      offer = _weaponGearList[static_cast<size_t>(k)];
      _weaponGearList.erase(_weaponGearList.begin() + k);
    }
    engine::Ref<engine::SceneObject> object = engine().Instantiate(offer, &slot->transform());
    object->transform().SetLocalScale(engine::Vector3(kStoreGearScale));
    object->transform().SetLocalPosition(_gearStartPosition);
    engine::Ref<GearBase> gear = object->GetComponent<GearBase>();
    if (!gear->IsWeaponGear()) {
      // About 60, 35 and 5 in a hundred.
      const float r = engine().random().Range(0.0f, 10.0f);
      gear->SetGearValue(r < 6.0f ? 2 : r < 9.5f ? 3 : 4, true);
    }
    gear->SetSlot(slot, false, false);  // seating it prices the offer
    if (p == kFreeOfferPosition && !TutorialManager::Instance()->IsGearStoreTutorialFinished()) slot->MakeFree();
  }
  engine::SceneObject* store = _gearStore.Get();
  store->transform().SetLocalScale(engine::Vector3(0.0f));
  store->SetActive(true);
  Tweens(*this).ScaleTo(*store, kStoreScale, _gearStoreOpenTime).OnComplete([] {
    if (TutorialManager* tutorial = TutorialManager::Instance()) tutorial->EnableGearStoreTutorial();
  });
  AudioManager::Instance()->PlayPopupStoreOpenSound();
  CheckForFightButton();
}

void SlotManager::DisableGearStore() {
  if (engine::SceneObject* store = _gearStore.Get()) store->SetActive(false);
}

void SlotManager::CheckForFightButton() {
  const engine::SceneObject* store = _gearStore.Get();
  if (!store || !store->ActiveSelf()) return;
  for (const auto& ref : _gearStoreSlots) {
    const Slot* slot = ref.Get();
    if (slot && slot->ChildGear() && slot->HaveEnoughCoin()) return;
  }
  UIManager::Instance()->ScaleFightButton();
}
