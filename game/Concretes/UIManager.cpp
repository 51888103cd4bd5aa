#include "Concretes/UIManager.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "Concretes/AudioManager.hpp"
#include "Concretes/GameManager.hpp"
#include "Concretes/NumberFormatter.hpp"
#include "Concretes/RoguelikeCard.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/TutorialManager.hpp"
#include "engine/camera.hpp"
#include "engine/ease.hpp"
#include "engine/engine.hpp"

namespace {

std::string Formatted(int32_t amount) { return NumberFormatter::FormatNumber(static_cast<float>(amount), true); }

// "+" and the amount, as the win and lose panels write it.
std::string Plus(int64_t amount) {
  std::string text(1, '+');
  text += NumberFormatter::FormatNumber(static_cast<float>(amount), true);
  return text;
}

void SetText(const engine::Ref<engine::TextLabel>& label, std::string text) {
  if (engine::TextLabel* l = label.Get()) l->SetText(std::move(text));
}

void Show(const engine::Ref<engine::SceneObject>& object, bool shown) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(shown);
}

}  // namespace

// --- head-up display ---

void UIManager::UpdateCoinText(int32_t currentCoin, int32_t targetCoin, bool fromStart) {
  UpdateCountText(_coinText, currentCoin, targetCoin, fromStart);
}

void UIManager::UpdateGemText(int32_t currentGem, int32_t targetGem, bool fromStart) {
  UpdateCountText(_gemText, currentGem, targetGem, fromStart);
}

// Each count-up keeps the value it shows in a record of its own. It is not kept
// as a handle: a newer count-up does not stop an older one, and since both last
// half a second, the newer one finishes last and its target stays on the label.
void UIManager::UpdateCountText(const engine::Ref<engine::TextLabel>& label, int32_t current, int32_t target,
                                bool fromStart) {
  target = std::max(target, 0);
  if (fromStart) {
    SetText(label, Formatted(target));
    return;
  }
  engine::TextLabel* text = label.Get();
  if (!text) return;
  auto shown = std::make_shared<int32_t>(current);
  Tweens(*this).IntTo(*text, [shown] { return *shown; },
                 [shown, text](int32_t value) {
                   *shown = value;
                   text->SetText(Formatted(value));
                 },
                 target, 0.5f);
}

void UIManager::UpdateLevelText() {
  SetText(_levelText, "Level " + std::to_string(GameManager::Instance()->LevelIndex()));
  UpdateWaveText();
}

void UIManager::UpdateWaveText() {
  const GameManager& game = *GameManager::Instance();
  const int32_t wave = game.WaveIndex();
  // The wave index has just risen: the reward on the way is that of the wave before.
  const bool storeAhead = GameManager::GearStoreFollows(wave - 1);
  Show(_storeChestUI, storeAhead);
  Show(_chestUI, !storeAhead);
  SetText(_waveText, "Wave " + std::to_string(wave) + "/" + std::to_string(game.WaveCount()));
  UpdateWaveProgress(0, 1);
}

void UIManager::UpdateWaveProgress(int32_t deadEnemyCount, int32_t totalEnemyCount) {
  engine::Image* bar = _waveProgressImage.Get();
  if (!bar) return;
  const float share = static_cast<float>(deadEnemyCount) / static_cast<float>(totalEnemyCount);
  Tweens(*this).FillTo(*bar, share, 0.5f).SetEase(engine::Ease::Linear);
}

// --- buy-gear button ---

void UIManager::ToggleGearBuyButton(bool toggle) {
  engine::Button* button = _gearBuyButton.Get();
  if (!button) return;
  button->SetInteractable(toggle);
  if (auto image = button->GetComponent<engine::Image>())
    image->SetSprite(toggle ? _gearBuyButtonEnableSprite : _gearBuyButtonDisableSprite);
}

// The press animation runs on unscaled time, so it plays even while paused; the
// button is only pressable while the board has made it so, so nothing is checked here.
void UIManager::BuyGear() {
  if (engine::Button* button = _gearBuyButton.Get()) {
    engine::Ref<engine::Button> pressed = button;
    Tweens(*this)
        .ScaleTo(*button, 1.1f, 0.1f)
        .SetEase(engine::Ease::Linear)
        .SetUnscaled()
        .OnComplete([this, pressed] {
          if (engine::Button* b = pressed.Get()) Tweens(*this).ScaleTo(*b, 1.0f, 0.1f).SetEase(engine::Ease::Linear).SetUnscaled();
        });
  }
  SlotManager::Instance()->CreateGear();
}

void UIManager::UpdateGearPriceText(int32_t gearPrice) { SetText(_gearPriceText, Formatted(gearPrice)); }

// --- a kill's coins ---

void UIManager::PlayCoinParticle(engine::Transform& startTransform, int32_t goldValue) {
  if (engine::UIParticleEmitter* burst = _coinParticle.Get()) {
    if (const engine::Camera* camera = engine::Camera::Main()) {
      const engine::Vector3 viewport = camera->WorldToViewportPoint(startTransform.Position());
      if (auto rect = burst->GetComponent<engine::RectTransform>())
        rect->SetAnchors({viewport.x, viewport.y}, {viewport.x, viewport.y});
    }
    burst->Play();
  }
  StartRoutine(CoinScaleAnimation(goldValue));
}

engine::Routine UIManager::CoinScaleAnimation(int32_t goldValue) {
  co_await _coinScaleWaitTime;
  if (_goldScaleTween) _goldScaleTween.Kill();
  if (engine::RectTransform* coin = _coinImage.Get()) {
    coin->transform().SetLocalScale({1, 1, 1});
    _goldScaleTween = Tweens(*this).ScaleTo(*coin, 1.5f, 0.15f).SetLoops(2, engine::LoopType::Yoyo);
  }
  GameManager::Instance()->UpdateCoin(goldValue, false);
}

void UIManager::ScaleFightButton() {
  if (_fightButtonScaleTween) return;
  engine::RectTransform* button = _storeFightButton.Get();
  if (!button) return;
  button->transform().SetLocalScale({1, 1, 1});
  _fightButtonScaleTween = Tweens(*this).ScaleTo(*button, 1.15f, 0.5f).SetLoops(-1, engine::LoopType::Yoyo);
}

// --- end of a level ---

// The coin line shows what the balance will be once closing the panel has paid
// its reward; the level's coin earning is not shown.
void UIManager::EnableWinPanel(int32_t /*waveCoinEarning*/, int32_t waveGemEarning) {
  SetText(_winCoinText, Plus(int64_t{GameManager::Instance()->Coin()} + kPanelCloseCoinReward));
  SetText(_winGemText, Plus(waveGemEarning));
  AudioManager::Instance()->PlayPopupStoreOpenSound();
  Show(_winPanel, true);
}

void UIManager::EnableLosePanel(int32_t /*waveCoinEarning*/, int32_t waveGemEarning) {
  const GameManager& game = *GameManager::Instance();
  SetText(_loseCoinText, Plus(int64_t{game.Coin()} + kPanelCloseCoinReward));
  SetText(_loseGemText, Plus(waveGemEarning));
  SetText(_loseDescriptionText, "You reached\nwave " + std::to_string(game.WaveIndex()) + ".");
  AudioManager::Instance()->PlayPopupStoreOpenSound();
  Show(_losePanel, true);
}

void UIManager::DisableWinPanel() { ClosePanelAndReload(_winPanel); }
void UIManager::DisableLosePanel() { ClosePanelAndReload(_losePanel); }

void UIManager::ClosePanelAndReload(const engine::Ref<engine::SceneObject>& panel) {
  GameManager::Instance()->UpdateCoin(kPanelCloseCoinReward, false);
  Show(panel, false);
  AudioManager::Instance()->PlayClickSelectSound();
  engine().LoadScene(engine().ActiveSceneIndex());
}

// --- pause panel ---

void UIManager::PauseGame() {
  if (!TutorialManager::Instance()->IsTutorialFinished()) return;
  AudioManager::Instance()->PlayClickSelectSound();
  engine().time().SetTimeScale(0.0f);
  SetSoundUI();
  SetMusicUI();
  Show(_pausePanel, true);
  _pausePanelActive = true;
}

void UIManager::ResumeGame() {
  engine().time().SetTimeScale(1.0f);
  Show(_pausePanel, false);
  _pausePanelActive = false;
  AudioManager::Instance()->PlayClickSelectSound();
}

void UIManager::ToggleSoundUI() {
  AudioManager::Instance()->ToggleSound();
  SetSoundUI();
}

void UIManager::ToggleMusicUI() {
  AudioManager::Instance()->ToggleMusic();
  SetMusicUI();
}

void UIManager::SetSoundUI() {
  if (engine::Image* image = _soundImage.Get()) image->SetSprite(AudioManager::Instance()->SoundOn() ? _onSprite : _offSprite);
}

void UIManager::SetMusicUI() {
  if (engine::Image* image = _musicImage.Get()) image->SetSprite(AudioManager::Instance()->MusicOn() ? _onSprite : _offSprite);
}

// --- chests ---

engine::Routine UIManager::OpenChest() {
  for (auto& card : _roguelikeCards)
    if (RoguelikeCard* c = card.Get()) c->sceneObject().SetActive(false);
  co_await _chestOpenTime;
  // Eligible cards in array order, each given one draw in that order, then the
  // smallest draws first; equal draws keep array order.
  std::vector<std::pair<float, RoguelikeCard*>> drawn;
  for (auto& card : _roguelikeCards) {
    RoguelikeCard* c = card.Get();
    if (c && c->IsEligible()) drawn.emplace_back(engine().random().Value(), c);
  }
  std::stable_sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < drawn.size() && i < 3; ++i) drawn[i].second->sceneObject().SetActive(true);
  Show(_roguelikeCardPanel, true);
  _isRoguelikeCardPanelEnabled = true;
  AudioManager::Instance()->PlayRoguelikeCardSpawnSound();
}

void UIManager::DisableRoguelikeCardPanel(bool isSpeedUp) {
  _isRoguelikeCardPanelEnabled = false;
  engine::RectTransform* cards = _roguelikeCardsParent.Get();
  if (!cards) {
    FinishRoguelikeCardPanel(isSpeedUp);
    return;
  }
  // Both steps are owned by this manager: they end with it.
  engine::Ref<engine::RectTransform> parent(cards);
  Tweens(*this).ScaleTo(*cards, 1.1f, 0.25f).OnComplete([this, parent, isSpeedUp] {
    if (!parent) return;
    Tweens(*this).ScaleTo(*parent, 0.0f, 0.35f).OnComplete([this, isSpeedUp] { FinishRoguelikeCardPanel(isSpeedUp); });
  });
}

void UIManager::FinishRoguelikeCardPanel(bool isSpeedUp) {
  Show(_roguelikeCardPanel, false);
  if (engine::RectTransform* cards = _roguelikeCardsParent.Get()) cards->transform().SetLocalScale({1, 1, 1});
  GameManager& game = *GameManager::Instance();
  game.MoveEnvironment(true);
  game.DisableChest();
  AudioManager::Instance()->PlayClickSelectSound();
  if (isSpeedUp) GameManager::GearSpeedUpAction.Raise();
  // The wave now starting ends with the gear store.
  if (GameManager::GearStoreFollows(game.WaveIndex())) {
    Show(_storeChestUI, true);
    Show(_chestUI, false);
  }
}

void UIManager::OpenStoreChest() {
  SlotManager::Instance()->CreateGearStore();
  AudioManager::Instance()->PlayRoguelikeCardSpawnSound();
}

void UIManager::CloseGearStore() {
  SlotManager::Instance()->DisableGearStore();
  GameManager& game = *GameManager::Instance();
  game.MoveEnvironment(true);
  game.DisableStoreChest();
  AudioManager::Instance()->PlayClickSelectSound();
  if (_fightButtonScaleTween) _fightButtonScaleTween.Kill();
  _fightButtonScaleTween.Reset();
  if (engine::RectTransform* button = _storeFightButton.Get()) button->transform().SetLocalScale({1, 1, 1});
  Show(_storeChestUI, false);
  Show(_chestUI, true);
  TutorialManager::Instance()->DisableGearStoreTutorial();
}
