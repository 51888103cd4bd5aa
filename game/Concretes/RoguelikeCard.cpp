/*
 * Turns a tap on an offered card into a purchase: the pick adds a star, closes the panel, charges
 * the gems and then applies the card's effect. All effects but healing go to the shared game
 * manager, which is looked up on a card's first frame; healing goes straight to the player. The
 * pick count drives both the stars and whether the card may be offered again, and it is cleared
 * when the card is enabled during wave 1.
 */
#include "Concretes/RoguelikeCard.hpp"

#include "Concretes/AudioManager.hpp"
#include "Concretes/GameManager.hpp"
#include "Concretes/NumberFormatter.hpp"
#include "Concretes/PlayerController.hpp"
#include "Concretes/UIManager.hpp"

void RoguelikeCard::OnCreated() {
  // More allowed picks make a cheaper card: a maximum of 3 gives (5 - 3) * 20 = 40 gems, a maximum
  // of 4 gives 20.
  _price = (5 - _maxUpgradeCount) * 20;
  if (engine::TextLabel* text = _priceText.Get()) text->SetText(NumberFormatter::FormatNumber(static_cast<float>(_price), true));
}

void RoguelikeCard::OnFirstFrame() {
  if (!_gameManager) _gameManager = GameManager::Instance();
}

void RoguelikeCard::OnEnabled() {
  // From wave 2 on, enabling the card keeps its count and stars, so picks add up over the waves.
  if (GameManager::Instance()->WaveIndex() == 1) ResetStars();
}

void RoguelikeCard::PickRoguelikeCard() {
  UIManager* ui = UIManager::Instance();
  // Checked before anything else, so a tap while the panel is not enabled plays no sound, adds no
  // star and costs no gems.
  if (!ui->IsRoguelikeCardPanelEnabled()) return;
  if (!_pickSound.empty()) AudioManager::Instance()->PlaySound(_pickSound);
  UpdateStars();
  ui->DisableRoguelikeCardPanel(false);
  GameManager::Instance()->UpdateGem(-_price, false);
  ApplyEffect();
}

void RoguelikeCard::ApplyEffect() {
  GameManager& game = *_gameManager;
  const float amount = _effectAmount;
  // The cast drops the fraction, so an amount of 2.9 raises a whole-step effect by 2.
  const auto steps = static_cast<int32_t>(amount);  // whole-step effects
  switch (_effect) {
    case CardEffect::Damage: game.IncreaseDamage(amount); break;
    case CardEffect::GearEffect: game.IncreaseGearEffect(steps); break;
    case CardEffect::DiamondMultiplier: game.IncreaseDiamondMultiplier(amount); break;
    case CardEffect::PoisonChance: game.IncreasePoisonChance(amount); break;
    case CardEffect::InstantKillChance: game.IncreaseInstantKillChance(amount); break;
    case CardEffect::CoinMultiplier: game.IncreaseCoinMultiplier(amount); break;
    case CardEffect::CriticalChance: game.IncreaseCriticalChance(amount); break;
    case CardEffect::SlowChance: game.IncreaseSlowChance(amount); break;
    case CardEffect::BonusBullets: game.IncreaseBonusBullets(steps); break;
    case CardEffect::MaxHealth: game.IncreaseMaxHealth(amount); break;
    case CardEffect::Armor: game.IncreaseArmor(amount); break;
    case CardEffect::CriticalDamage: game.IncreaseCriticalDamage(amount); break;
    case CardEffect::Heal:
      if (PlayerController* player = PlayerController::Instance()) player->HealPlayer(amount);
      break;
    case CardEffect::Lifesteal: game.IncreaseLifestealAmount(amount); break;
  }
}

// A star for every pick; a pick past the last star shows none.
void RoguelikeCard::UpdateStars() {
  if (_upgradeCount >= 0 && static_cast<size_t>(_upgradeCount) < _starImages.size())
    if (engine::Image* star = _starImages[static_cast<size_t>(_upgradeCount)].Get()) star->SetSprite(_enabledStarSprite);
  // The count rises even when no star was lit, because IsEligible compares it with the maximum:
  // with a maximum of 3, the third pick makes it 3 and ends the offers.
  ++_upgradeCount;
}

void RoguelikeCard::ResetStars() {
  _upgradeCount = 0;
  for (auto& star : _starImages)
    if (engine::Image* image = star.Get()) image->SetSprite(_disabledStarSprite);
}
