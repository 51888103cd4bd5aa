// Slot: what a store slot adds to a slot. It prices the offer seated in it, pays
// for the offer when it leaves, and lets the offer be picked up only while the
// player can afford it.

#include "Concretes/GameManager.hpp"
#include "Concretes/GearBase.hpp"
#include "Concretes/NumberFormatter.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/TutorialManager.hpp"
#include "Concretes/WeaponGear.hpp"
#include "engine/render.hpp"
#include "engine/scene_object.hpp"

namespace {

// Base prices of the offers; the weapon gear is offered at position 1 only.
constexpr int32_t kWeaponGearPrice = 50;
// Maps a gear value to its base price, such as 23 for value 3. Values other than 2, 3 and 4 give
// back the price the caller passed in.
int32_t PlainGearPrice(int32_t value, int32_t unchanged) {
  switch (value) {
    case 2: return 15;
    case 3: return 23;
    case 4: return 35;
    default: return unchanged;
  }
}

// Without a tutorial manager the tutorial counts as finished.
bool StoreTutorialFinished() {
  const TutorialManager* tutorial = TutorialManager::Instance();
  return !tutorial || tutorial->IsGearStoreTutorialFinished();
}

void CheckBoardForFightButton() {
  if (SlotManager* board = SlotManager::Instance()) board->CheckForFightButton();
}

}  // namespace

// Only store slots listen for coin changes. The tint goes off and the badge on, which undoes the
// sold look left by SettleStorePurchase.
void Slot::OnEnabled() {
  if (_slotType != SlotType::StoreSlot) return;
  GameManager::CoinUpdateAction.Add(this, &Slot::UpdateChildGearMovable);
  if (engine::SceneObject* tint = _slotTint.Get()) tint->SetActive(false);
  if (engine::SpriteRenderer* badge = _coinBackground.Get()) badge->sceneObject().SetActive(true);
}

// Mirrors OnEnabled with the same slot kind test, so each subscription made there is taken back.
void Slot::OnDisabled() {
  if (_slotType != SlotType::StoreSlot) return;
  GameManager::CoinUpdateAction.Remove(this, &Slot::UpdateChildGearMovable);
}

bool Slot::HaveEnoughCoin() const { return GameManager::Instance()->Coin() >= _gearPrice; }

// Runs on coin changes and after each new price, so the gear's movability and the badge colour
// follow both. An empty slot is left as it is.
void Slot::UpdateChildGearMovable() {
  GearBase* gear = _childGear.Get();
  if (!gear) return;
  const bool affordable = HaveEnoughCoin();
  gear->SetMovable(affordable);
  if (engine::SpriteRenderer* badge = _coinBackground.Get())
    badge->SetColor(affordable ? engine::Color{1, 1, 1, 1} : _disabledColor);
}

// With a price of 0 the affordability test passes for any coin count from 0 up, so the refresh at
// the end unlocks the gear.
void Slot::MakeFree() {
  _gearPrice = 0;
  if (engine::TextLabel3D* text = _gearPriceText.Get()) text->text = "FREE";
  UpdateChildGearMovable();
}

// Needs a gear seated in the slot, as its kind and value set the price. The price must be final
// before the refresh, which compares it with the player's coins.
void Slot::PriceStoreOffer() {
  const GearBase* gear = _childGear.Get();
  _gearPrice = gear->IsWeaponGear() ? kWeaponGearPrice : PlainGearPrice(gear->GearValue(), _gearPrice);
  // Prices grow with the wave once the store tutorial is over: a gear of value 3 costs 23 * 2 = 46
  // in wave 2, but a plain 23 during the tutorial.
  if (StoreTutorialFinished()) _gearPrice *= GameManager::Instance()->WaveIndex();
  if (engine::TextLabel3D* text = _gearPriceText.Get())
    text->text = NumberFormatter::FormatNumber(static_cast<float>(_gearPrice), true);
  UpdateChildGearMovable();
  CheckBoardForFightButton();
}

// Charges the price set by PriceStoreOffer or MakeFree, passed as a negative change, then shows
// the slot as sold until it is enabled again.
void Slot::SettleStorePurchase() {
  ++_soldCount;
  GameManager::Instance()->UpdateCoin(-_gearPrice, false);
  TutorialManager::Instance()->DisableGearStoreTutorial();
  if (engine::SceneObject* tint = _slotTint.Get()) tint->SetActive(true);
  if (engine::SpriteRenderer* badge = _coinBackground.Get()) badge->sceneObject().SetActive(false);
  CheckBoardForFightButton();
}
