/*
 * Runs a level as a cycle: counted enemy deaths end a wave, the scenery scrolls to a chest, and a
 * further scroll leads into the next wave. Clearing the last wave pays gems and opens the win
 * panel instead. Wave and level indexes are advanced first, because the spawner, the chest choice
 * and the save all read them. Each balance change goes through one clamped path and ends in a
 * save, which also stores the level index.
 */
#include "Concretes/GameManager.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Concretes/AudioManager.hpp"
#include "Concretes/EnemySpawner.hpp"
#include "Concretes/PlayerController.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/TutorialManager.hpp"
#include "Concretes/UIManager.hpp"
#include "engine/ease.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"

using Quenvale::Enums::SaveLoadType;
using Quenvale::Managers::SaveLoadManager;

namespace {

// The two floors serve twice: they lift a low saved balance at load, and they are the balances a
// reset returns to. During play a balance may fall below them, down to 0.
constexpr int32_t kCoinFloor = 100;
constexpr int32_t kGemFloor = 350;
constexpr int32_t kLevelWinGems = 50;
constexpr int32_t kFirstLevel = 1;
constexpr int32_t kLastLevel = 1000000;

// Balances and earnings stay inside an int: a sum past the largest one stops
// there instead of wrapping round to a negative balance.
int32_t ClampedSum(int64_t a, int64_t b, int64_t floor) {
  const int64_t sum = a + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, floor, std::numeric_limits<int32_t>::max()));
}

// A credit through a multiplier, in single precision and rounded up: 0.3 x 50 is
// 15.000001, which pays 16.
int32_t Multiplied(int32_t amount, float multiplier) {
  const float product = static_cast<float>(amount) * multiplier;
  const float rounded = std::ceil(product);
  // Converting a float outside the int range is undefined, so the limit is tested first. The
  // negated comparison also catches NaN, which a plain >= would let through.
  if (!(rounded < 2147483648.0f)) return std::numeric_limits<int32_t>::max();
  if (rounded < 0.0f) return 0;
  return static_cast<int32_t>(rounded);
}

// A credit (1 or more) goes through the multiplier and counts as the level's
// earning; a charge is taken as it is. The balance never drops below 0.
void ApplyChange(int32_t& balance, int32_t& earning, int32_t change, float multiplier) {
  if (change >= 1) {
    change = Multiplied(change, multiplier);
    earning = ClampedSum(earning, change, 0);
  }
  balance = ClampedSum(balance, change, 0);
}

}  // namespace

void GameManager::SetSingleton(GameManager* instance) { SetInstance(instance); }

void GameManager::OnCreated() {
  SetSingleton(this);
  LoadData();
}

// Creates the store on first use, so saving does not depend on loading having run.
SaveLoadManager* GameManager::SaveLoad() {
  if (!_saveLoadManager) _saveLoadManager = SaveLoadManager::CreateInstance(SaveLoadType::LocalPrefs);
  return _saveLoadManager;
}

void GameManager::LoadData() {
  _saveLoadManager = SaveLoadManager::CreateInstance(SaveLoadType::LocalPrefs);
  // Each key on its own: a damaged one keeps its start value and the others load.
  _savedValues.Load(*_saveLoadManager, "Coin", _coin);
  // Raises only: a saved 20 becomes 100, a saved 500 stays.
  if (_coin < kCoinFloor) _coin = kCoinFloor;
  _savedValues.Load(*_saveLoadManager, "Gem", _gem);
  if (_gem < kGemFloor) _gem = kGemFloor;
  _savedValues.Load(*_saveLoadManager, "LevelIndex", _levelIndex);
  // A level outside 1 ... 1,000,000 was never reached in play: below 1 the waves
  // have no enemies and never end, far above it the enemy counts overflow.
  const int32_t level = std::clamp(_levelIndex, kFirstLevel, kLastLevel);
  if (level != _levelIndex) {
    engine::Log::Warning("GameManager: saved level index " + std::to_string(_levelIndex) + " is outside " +
                         std::to_string(kFirstLevel) + " to " + std::to_string(kLastLevel) + "; playing level " +
                         std::to_string(level));
    _levelIndex = level;
  }
}

void GameManager::SaveData() {
  SaveLoadManager* saveLoad = SaveLoad();
  _savedValues.Save(*saveLoad, "Coin", _coin);
  _savedValues.Save(*saveLoad, "Gem", _gem);
  _savedValues.Save(*saveLoad, "LevelIndex", _levelIndex);
}

// --- currencies and upgrades ---

void GameManager::UpdateCoin(int32_t coin, bool fromStart) {
  if (UIManager* ui = UIManager::Instance()) ui->UpdateCoinText(_coin, ClampedSum(_coin, coin, std::numeric_limits<int32_t>::min()), fromStart);
  ApplyChange(_coin, _waveCoinEarning, coin, _upgrades.coinMultiplier);
  // Started after the balance has changed, as is the event below, so that the board and the
  // listeners read the new value.
  if (SlotManager* board = SlotManager::Instance()) board->StartRoutine(board->WaitBeforeCheckForEmptyBottomSlot());
  CoinUpdateAction.Raise();
  SaveData();
}

void GameManager::UpdateGem(int32_t gem, bool fromStart) {
  if (UIManager* ui = UIManager::Instance()) ui->UpdateGemText(_gem, ClampedSum(_gem, gem, std::numeric_limits<int32_t>::min()), fromStart);
  ApplyChange(_gem, _waveGemEarning, gem, _upgrades.diamondMultiplier);
  SaveData();
}

void GameManager::ResetCurrencies() {
  _coin = kCoinFloor;
  _gem = kGemFloor;
  if (UIManager* ui = UIManager::Instance()) {
    ui->UpdateCoinText(kCoinFloor, kCoinFloor, true);
    ui->UpdateGemText(kGemFloor, kGemFloor, true);
  }
}

void GameManager::ResetRoguelikeCards() { _upgrades = RunUpgrades{}; }

void GameManager::IncreaseMaxHealth(float amount) {
  _upgrades.healthMultiplier += amount;
  // Passes the accumulated multiplier, not the amount just added.
  if (PlayerController* player = PlayerController::Instance()) player->UpdateMaxHealth(_upgrades.healthMultiplier);
}

// --- level and wave flow ---

void GameManager::OnFirstFrame() {
  // Taken before any scroll, as this start position is the scenery length S that later wrap tests
  // rely on. A move covers S / 2, so two moves, to the chest and on into the wave, shift the
  // scenery by one full length.
  _environment2StartX = _environment2->transform().Position().x;
  _environmentMoveDistance = _environment2StartX * 0.5f;
  UIManager* ui = UIManager::Instance();
  if (ui) {
    ui->UpdateCoinText(_coin, _coin, true);
    ui->UpdateGemText(_gem, _gem, true);
  }
  // Must be set before the spawn request below, which passes it on. Level 1, wave 1 gives 1 + 1 +
  // 5 - 1 = 6 enemies.
  _totalEnemyCount = _waveIndex + _levelIndex + _extraEnemyCount - 1;
  // Without a tutorial in the scene there is nothing to wait for.
  TutorialManager* tutorial = TutorialManager::Instance();
  if (!tutorial || tutorial->IsTutorialFinished()) SpawnEnemies(true);
  if (ui) ui->UpdateLevelText();
}

void GameManager::SpawnEnemies(bool spawnAfterWait) {
  EnemySpawner::Instance()->SpawnEnemies(_totalEnemyCount, spawnAfterWait);
}

// Each cleared wave makes the next one larger by one enemy, so 6 is followed by 7. The counters
// are reset before the wave index moves on, and the progress display comes last so that it shows
// the new wave's 0 of 7.
void GameManager::UpdateDeadEnemyCount() {
  ++_deadEnemyCount;
  if (_deadEnemyCount >= _totalEnemyCount) {
    _deadEnemyCount = 0;
    ++_totalEnemyCount;
    UpdateWaveIndex();
  }
  if (UIManager* ui = UIManager::Instance()) ui->UpdateWaveProgress(_deadEnemyCount, _totalEnemyCount);
}

void GameManager::UpdateWaveIndex() {
  ++_waveIndex;
  UIManager* ui = UIManager::Instance();
  if (_waveIndex <= _waveCount) {
    MoveEnvironment(false);
    if (ui) ui->UpdateWaveText();
    return;
  }
  // The level is won: the next level's index is saved with the gem reward.
  _waveIndex = 1;
  ++_levelIndex;
  // The level index is already raised, so the save inside stores both together. The reward also
  // enters the gem earning, which is why the panel opens after it and the earnings are cleared
  // last.
  UpdateGem(kLevelWinGems, false);
  if (ui) {
    ui->UpdateLevelText();
    ui->EnableWinPanel(_waveCoinEarning, _waveGemEarning);
  }
  WaveEndAction.Raise();
  _waveCoinEarning = 0;
  _waveGemEarning = 0;
}

void GameManager::MoveEnvironment(bool spawnEnemiesWithoutControl) {
  // The record is filled in before the event is raised, so a listener asking where the move leads
  // gets the answer for this move.
  _environmentMove = EnvironmentMove{};
  _environmentMove.spawnEnemiesWithoutControl = spawnEnemiesWithoutControl;
  WaveEndAction.Raise();
  engine::Transform& environment1 = _environment1->transform();
  engine::Transform& environment2 = _environment2->transform();
  // Targets are absolute positions worked out before the tweens start; the wrap tests on
  // completion use them again.
  _environmentMove._environment1TargetX = environment1.Position().x - _environmentMoveDistance;
  _environmentMove._environment2TargetX = environment2.Position().x - _environmentMoveDistance;
  ToggleWalking(true);
  // The index has already advanced, so the cleared wave is one less: after wave 3 it reads 4, and
  // 3 is a multiple of 3.
  if (GearStoreFollows(_waveIndex - 1)) {
    ShowStoreChestAhead(_storeChest.Get());
    ShowStoreChestAhead(_storeChest2.Get());
  }
  _environmentMove.moving = true;
  // The tweens are the manager's own: they end with it, callbacks and all.
  _environment1Tween = Tweens(*this)
                           .MoveXTo(*_environment1, _environmentMove._environment1TargetX, _environmentMoveTime)
                           .SetEase(engine::Ease::Linear)
                           .OnComplete([this] { CompleteEnvironment1Move(); });
  // Distance, duration and linear ease match the first tween, which keeps the two pieces the same
  // distance apart while they scroll.
  _environment2Tween = Tweens(*this)
                           .MoveXTo(*_environment2, _environmentMove._environment2TargetX, _environmentMoveTime)
                           .SetEase(engine::Ease::Linear)
                           .OnComplete([this] { CompleteEnvironment2Move(); });
}

void GameManager::ShowStoreChestAhead(engine::SceneObject* storeChest) {
  // Judged by the position before the scroll; a chest at or left of 0 keeps its present state.
  if (storeChest && storeChest->transform().Position().x > 0.0f) storeChest->SetActive(true);
}

// The first piece's arrival carries the game flow for both: it starts the wave, opens the gear
// store or opens the card chest. The second piece's arrival only wraps its scenery and ends the
// move.
void GameManager::CompleteEnvironment1Move() {
  if (_environmentMove.spawnEnemiesWithoutControl) {
    WaveStartAction.Raise();
    // The true delays the first enemy in wave 1 only; in later waves the spawner creates it at
    // once.
    EnemySpawner::Instance()->SpawnEnemies(_totalEnemyCount, true);
  } else if (GearStoreFollows(_waveIndex - 1)) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayChestOpenSound();
    if (UIManager* ui = UIManager::Instance()) ui->OpenStoreChest();
  } else {
    _chest->SetActive(true);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayChestOpenSound();
    if (UIManager* ui = UIManager::Instance()) StartRoutine(ui->OpenChest());
  }
  ToggleWalking(false);
  // The piece that has gone one whole length to the left jumps to the right end.
  if (std::abs(_environmentMove._environment1TargetX + _environment2StartX) < 1.0f) {
    engine::Transform& environment1 = _environment1->transform();
    const engine::Vector3 p = environment1.Position();
    environment1.SetPosition({_environment2StartX, p.y, p.z});
  }
}

void GameManager::CompleteEnvironment2Move() {
  // The second piece goes 20, 10, 0, -10, -20 and wraps on the fourth move, which restores the
  // starting layout.
  if (std::abs(_environmentMove._environment2TargetX + _environment2StartX) < 1.0f) {
    engine::Transform& environment2 = _environment2->transform();
    const engine::Vector3 p = environment2.Position();
    environment2.SetPosition({_environment2StartX, p.y, p.z});
  }
  _environmentMove.moving = false;
}

void GameManager::ToggleWalking(bool walking) {
  if (PlayerController* player = PlayerController::Instance()) player->ToggleWalking(walking);
}

void GameManager::DisableChest() { _chest->SetActive(false); }

void GameManager::DisableStoreChest() {
  _storeChest->SetActive(false);
  _storeChest2->SetActive(false);
}

void GameManager::StopLevel() {
  // The earnings are passed on but not cleared, so they keep their values until a level reset or a
  // win.
  if (UIManager* ui = UIManager::Instance()) ui->EnableLosePanel(_waveCoinEarning, _waveGemEarning);
  PlayerDieAction.Raise();
}

void GameManager::StartNewLevel() {
  EnemySpawner::Instance()->SpawnEnemies(_totalEnemyCount, true);
  WaveStartAction.Raise();
  ResetCurrencies();
  ResetRoguelikeCards();
}

void GameManager::ResetLevel() {
  _waveCoinEarning = 0;
  _waveGemEarning = 0;
  // Has to precede both the enemy total, which is computed from it, and the spawn call, where the
  // spawner reads the wave index back from this manager. The level index stays, so the same level
  // is replayed.
  _waveIndex = 1;
  if (UIManager* ui = UIManager::Instance()) ui->UpdateLevelText();
  _deadEnemyCount = 0;
  _totalEnemyCount = _waveIndex + _levelIndex + _extraEnemyCount - 1;
  EnemySpawner::Instance()->SpawnEnemies(_totalEnemyCount, true);
  ResetCurrencies();
  ResetRoguelikeCards();
}
