#pragma once
// The head-up display and its panels: coin and gem captions that count, level and
// wave captions, the wave progress bar, the win, lose and pause panels, and the
// chests' card panel and gear store.
//
// This is the narrow face the game controller calls; the interface issue (16)
// fills in the display behind it and adds the panels, buttons and texts. Until an
// instance is in the scene, the controller skips these calls.

#include <cstdint>

#include "Quenvale/Abstracts/Patterns/SceneSingleton.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"

class UIManager : public Quenvale::Abstracts::Patterns::SceneSingleton<UIManager> {
 public:
  void OnCreated() override { SetSingleton(this); }

  // Shows the balance, counting from `current` to `target` over half a second, or
  // at once when `fromStart` is true. A negative target shows as 0.
  void UpdateCoinText(int32_t currentCoin, int32_t targetCoin, bool fromStart);
  void UpdateGemText(int32_t currentGem, int32_t targetGem, bool fromStart);
  // The level caption; it also refreshes the wave caption and empties the progress bar.
  void UpdateLevelText();
  void UpdateWaveText();
  void UpdateWaveProgress(int32_t deadEnemyCount, int32_t totalEnemyCount);
  void EnableWinPanel(int32_t waveCoinEarning, int32_t waveGemEarning);
  void EnableLosePanel(int32_t waveCoinEarning, int32_t waveGemEarning);
  // The buy-gear button: its price caption, and whether it can be pressed.
  void UpdateGearPriceText(int32_t gearPrice);
  void ToggleGearBuyButton(bool toggle);
  // The pause panel: opening it stops game time, closing it lets time run again.
  void PauseGame();
  void ResumeGame();
  bool PausePanelActive() const { return _pausePanelActive; }
  // The gear store opens at the store chest.
  void OpenStoreChest();
  // Timed routine, started by the game controller as its own: after the chest's
  // opening wait the card panel offers its cards.
  engine::Routine OpenChest();
  // A killed enemy's coin burst from its place on the screen; the coins are
  // credited through the game controller one second later.
  void PlayCoinParticle(engine::Transform& startTransform, int32_t goldValue);

 protected:
  void SetSingleton(UIManager* instance) override { SetInstance(instance); }

 private:
  engine::Routine CoinScaleAnimation(int32_t goldValue);

  engine::WaitSeconds _coinScaleWaitTime{1.0f};
  bool _pausePanelActive = false;
};
