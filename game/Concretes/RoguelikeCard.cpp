#include "Concretes/RoguelikeCard.hpp"

#include "Concretes/GameManager.hpp"
#include "Concretes/NumberFormatter.hpp"
#include "Concretes/PlayerController.hpp"
#include "Concretes/UIManager.hpp"

void RoguelikeCard::OnCreated() {
  _price = (5 - _maxUpgradeCount) * 20;
  if (engine::TextLabel* text = _priceText.Get()) text->SetText(NumberFormatter::FormatNumber(static_cast<float>(_price), true));
}

void RoguelikeCard::OnFirstFrame() {
  if (!_gameManager) _gameManager = GameManager::Instance();
}

void RoguelikeCard::OnEnabled() {
  if (GameManager::Instance()->WaveIndex() == 1) ResetStars();
}

void RoguelikeCard::PickRoguelikeCard() {
  UIManager* ui = UIManager::Instance();
  if (!ui->IsRoguelikeCardPanelEnabled()) return;
  UpdateStars();
  ui->DisableRoguelikeCardPanel(false);
  GameManager::Instance()->UpdateGem(-_price, false);
  ApplyEffect();
}

void RoguelikeCard::ApplyEffect() {
  GameManager& game = *_gameManager;
  switch (_roguelikeCardType) {
    case RoguelikeCardType::Damage10: game.IncreaseDamage(0.1f); break;
    case RoguelikeCardType::Damage25: game.IncreaseDamage(0.25f); break;
    case RoguelikeCardType::GearEffect: game.IncreaseGearEffect(1); break;
    case RoguelikeCardType::DiamondBoost: game.IncreaseDiamondMultiplier(0.5f); break;
    case RoguelikeCardType::PoisonChance: game.IncreasePoisonChance(0.1f); break;
    case RoguelikeCardType::InstantKillChance: game.IncreaseInstantKillChance(0.1f); break;
    case RoguelikeCardType::Coin10: game.IncreaseCoinMultiplier(0.1f); break;
    case RoguelikeCardType::Coin25: game.IncreaseCoinMultiplier(0.25f); break;
    case RoguelikeCardType::CriticalChance: game.IncreaseCriticalChance(0.1f); break;
    case RoguelikeCardType::SlowChance: game.IncreaseSlowChance(0.1f); break;
    case RoguelikeCardType::BonusBullets: game.IncreaseBonusBullets(1); break;
    case RoguelikeCardType::HealthIncrease: game.IncreaseMaxHealth(0.5f); break;
    case RoguelikeCardType::Armor: game.IncreaseArmor(0.2f); break;
    case RoguelikeCardType::CriticalDamage50: game.IncreaseCriticalDamage(0.5f); break;
    // 0.2, not the 0.25 its name suggests.
    case RoguelikeCardType::CriticalDamage25: game.IncreaseCriticalDamage(0.2f); break;
    case RoguelikeCardType::Heal:
      if (PlayerController* player = PlayerController::Instance()) player->HealPlayer(0.5f);
      break;
    case RoguelikeCardType::Lifesteal: game.IncreaseLifestealAmount(0.1f); break;
  }
}

// A star for every pick; a pick past the last star shows none.
void RoguelikeCard::UpdateStars() {
  if (_upgradeCount >= 0 && static_cast<size_t>(_upgradeCount) < _starImages.size())
    if (engine::Image* star = _starImages[static_cast<size_t>(_upgradeCount)].Get()) star->SetSprite(_enabledStarSprite);
  ++_upgradeCount;
}

void RoguelikeCard::ResetStars() {
  _upgradeCount = 0;
  for (auto& star : _starImages)
    if (engine::Image* image = star.Get()) image->SetSprite(_disabledStarSprite);
}
