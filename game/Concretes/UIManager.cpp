#include "Concretes/UIManager.hpp"

#include "Concretes/GameManager.hpp"

// The display behind these operations arrives with the interface issue (16).

void UIManager::UpdateCoinText(int32_t, int32_t, bool) {}
void UIManager::UpdateGemText(int32_t, int32_t, bool) {}
void UIManager::UpdateLevelText() {}
void UIManager::UpdateWaveText() {}
void UIManager::UpdateWaveProgress(int32_t, int32_t) {}
void UIManager::EnableWinPanel(int32_t, int32_t) {}
void UIManager::EnableLosePanel(int32_t, int32_t) {}
void UIManager::PauseGame() {}
void UIManager::ResumeGame() {}
void UIManager::OpenStoreChest() {}
void UIManager::UpdateGearPriceText(int32_t) {}
void UIManager::ToggleGearBuyButton(bool) {}
engine::Routine UIManager::OpenChest() { co_return; }

// The burst itself arrives with the interface issue (16); the credit is the game's.
void UIManager::PlayCoinParticle(engine::Transform&, int32_t goldValue) { StartRoutine(CoinScaleAnimation(goldValue)); }

engine::Routine UIManager::CoinScaleAnimation(int32_t goldValue) {
  co_await _coinScaleWaitTime;
  GameManager::Instance()->UpdateCoin(goldValue, false);
}
