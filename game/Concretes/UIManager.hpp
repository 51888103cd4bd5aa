#pragma once
// The scene's interface controller. It keeps the head-up display in step with the
// game controller (coin and gem balances counting up, level and wave captions,
// the wave progress bar, the indicator of the reward the current wave brings),
// owns the buy-gear button, the coin burst of a kill and its crediting, the pause
// panel with the sound and music switches, the win and lose panels, and the
// chests: the card panel and the gear store.
//
// It holds no game state beyond what it shows: balances, counters and prices live
// in GameManager and SlotManager, the switches in AudioManager.

#include <cstdint>
#include <memory>
#include <vector>

#include "Quenvale/Abstracts/Patterns/SceneSingleton.hpp"
#include "engine/ref.hpp"
#include "engine/render.hpp"
#include "engine/routine.hpp"
#include "engine/scene_object.hpp"
#include "engine/tween.hpp"
#include "engine/ui.hpp"

class RoguelikeCard;

class UIManager : public Quenvale::Abstracts::Patterns::SceneSingleton<UIManager> {
 public:
  // Closing the win or the lose panel pays this, and both panels show the balance with it.
  static constexpr int32_t kPanelCloseCoinReward = 100;

  // Editor values.
  engine::Ref<engine::UIParticleEmitter> _coinParticle;
  engine::Ref<engine::Button> _gearBuyButton;
  std::shared_ptr<engine::Sprite> _gearBuyButtonEnableSprite;
  std::shared_ptr<engine::Sprite> _gearBuyButtonDisableSprite;
  std::shared_ptr<engine::Sprite> _onSprite;
  std::shared_ptr<engine::Sprite> _offSprite;
  engine::Ref<engine::SceneObject> _pausePanel;
  engine::Ref<engine::SceneObject> _chestUI;
  engine::Ref<engine::SceneObject> _storeChestUI;
  engine::Ref<engine::SceneObject> _winPanel;
  engine::Ref<engine::SceneObject> _losePanel;
  engine::Ref<engine::SceneObject> _roguelikeCardPanel;
  engine::Ref<engine::RectTransform> _roguelikeCardsParent;
  engine::Ref<engine::RectTransform> _coinImage;
  engine::Ref<engine::RectTransform> _storeFightButton;
  std::vector<engine::Ref<RoguelikeCard>> _roguelikeCards;
  engine::Ref<engine::TextLabel> _coinText;
  engine::Ref<engine::TextLabel> _gemText;
  engine::Ref<engine::TextLabel> _winCoinText;
  engine::Ref<engine::TextLabel> _winGemText;
  engine::Ref<engine::TextLabel> _loseCoinText;
  engine::Ref<engine::TextLabel> _loseGemText;
  engine::Ref<engine::TextLabel> _loseDescriptionText;
  engine::Ref<engine::TextLabel> _levelText;
  engine::Ref<engine::TextLabel> _waveText;
  engine::Ref<engine::TextLabel> _gearPriceText;
  engine::Ref<engine::Image> _waveProgressImage;
  engine::Ref<engine::Image> _soundImage;
  engine::Ref<engine::Image> _musicImage;

  void OnCreated() override { SetSingleton(this); }

  // --- head-up display ---
  // Shows the balance, counting from `current` to `target` over half a second, or
  // at once when `fromStart` is true. A negative target shows as 0.
  void UpdateCoinText(int32_t currentCoin, int32_t targetCoin, bool fromStart);
  void UpdateGemText(int32_t currentGem, int32_t targetGem, bool fromStart);
  // The level caption; it also refreshes the wave caption and empties the progress bar.
  void UpdateLevelText();
  void UpdateWaveText();
  void UpdateWaveProgress(int32_t deadEnemyCount, int32_t totalEnemyCount);

  // --- buy-gear button ---
  void ToggleGearBuyButton(bool toggle);
  void BuyGear();  // the button
  void UpdateGearPriceText(int32_t gearPrice);

  // --- a kill's coins: the burst flies from the enemy to the coin icon, and the
  // coins are credited a second later ---
  void PlayCoinParticle(engine::Transform& startTransform, int32_t goldValue);
  // The store's fight button pulses until the store closes.
  void ScaleFightButton();

  // --- end of a level ---
  void EnableWinPanel(int32_t waveCoinEarning, int32_t waveGemEarning);
  void DisableWinPanel();  // the win panel's button
  void EnableLosePanel(int32_t waveCoinEarning, int32_t waveGemEarning);
  void DisableLosePanel();  // the lose panel's button

  // --- pause panel and its switches (buttons) ---
  void PauseGame();
  void ResumeGame();
  void ToggleSoundUI();
  void ToggleMusicUI();

  // --- chests ---
  // Timed routine, started by the game controller as its own: after the chest's
  // opening wait the card panel offers up to three cards.
  engine::Routine OpenChest();
  void DisableRoguelikeCardPanel(bool isSpeedUp);
  // The gear store opens at the store chest, and closes through its fight button.
  void OpenStoreChest();
  void CloseGearStore();

  bool IsRoguelikeCardPanelEnabled() const { return _isRoguelikeCardPanelEnabled; }
  bool PausePanelActive() const { return _pausePanelActive; }

 protected:
  void SetSingleton(UIManager* instance) override { SetInstance(instance); }

 private:
  void UpdateCountText(const engine::Ref<engine::TextLabel>& label, int32_t current, int32_t target, bool fromStart);
  engine::Routine CoinScaleAnimation(int32_t goldValue);
  void ClosePanelAndReload(const engine::Ref<engine::SceneObject>& panel);
  void SetSoundUI();
  void SetMusicUI();
  void FinishRoguelikeCardPanel(bool isSpeedUp);

  engine::WaitSeconds _chestOpenTime{2.5f};
  engine::WaitSeconds _coinScaleWaitTime{1.0f};
  engine::Tween _goldScaleTween;
  engine::Tween _fightButtonScaleTween;
  bool _isRoguelikeCardPanelEnabled = false;
  bool _pausePanelActive = false;
};
