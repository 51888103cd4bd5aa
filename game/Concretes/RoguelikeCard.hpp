#pragma once
// One upgrade card of the card chest: which card it is, its effect and amount,
// its price in gems, and a star for each pick taken this level. Tapping an
// offered card buys it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Concretes/CardEffect.hpp"
#include "Concretes/RoguelikeCardType.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"

class GameManager;

class RoguelikeCard : public engine::Component {
 public:
  // Editor values.
  RoguelikeCardType _roguelikeCardType = RoguelikeCardType::Damage10;
  // What a pick does: raises one upgrade value by the amount, or heals that share.
  CardEffect _effect = CardEffect::Damage;
  float _effectAmount = 0.0f;
  std::vector<engine::Ref<engine::Image>> _starImages;
  std::shared_ptr<engine::Sprite> _enabledStarSprite;
  std::shared_ptr<engine::Sprite> _disabledStarSprite;
  engine::Ref<engine::TextLabel> _priceText;
  int32_t _maxUpgradeCount = 3;
  // The effect heard when the card is taken, by its name (none when empty).
  std::string _pickSound;

  void OnCreated() override;
  void OnFirstFrame() override;
  void OnEnabled() override;

  // The card's own button.
  void PickRoguelikeCard();

  bool IsEligible() const { return _upgradeCount < _maxUpgradeCount; }
  int32_t Price() const { return _price; }
  int32_t UpgradeCount() const { return _upgradeCount; }
  RoguelikeCardType Type() const { return _roguelikeCardType; }

 private:
  void UpdateStars();
  void ResetStars();
  void ApplyEffect();

  int32_t _price = 20;
  int32_t _upgradeCount = 0;
  // Shared by every card; refreshed on a card's first frame once the scene it came from is gone.
  static inline engine::Ref<GameManager> _gameManager;
};
