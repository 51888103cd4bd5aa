#pragma once
// The game controller of the level scene. It owns the two currencies, the level
// and wave counters, the count of the current wave's enemies, what the level has
// earned so far and the run's upgrade values; it drives the level from wave to
// chest to wave, wins and loses it, and declares the game's five static events.
//
// Everything else reaches it through GameManager::Instance(). Its creation step
// registers it and loads "Coin", "Gem" and "LevelIndex"; its first frame shows the
// balances and starts the first wave, or leaves that to the tutorial.
//
// Managers it calls that other parts of the game own, each reached through its
// Instance() and skipped while that manager is not in the scene:
//   UIManager        captions, wave progress, win and lose panels, the chests' card
//                    panel and the gear store (head-up display and chest cards)
//   TutorialManager  whether the first wave waits for the tutorial
//   AudioManager     the chest-opening sound
//   SlotManager      the buy button's re-check after every coin change (board)
//   PlayerController walking on the spot during scenery moves; maximum health (combat)

#include <cstdint>

#include "Quenvale/Abstracts/Patterns/SceneSingleton.hpp"
#include "Concretes/SavedValues.hpp"
#include "Quenvale/Concretes/Managers/SaveLoadManager.hpp"
#include "engine/event.hpp"
#include "engine/ref.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"
#include "engine/tween.hpp"
#include "Concretes/RunUpgrades.hpp"

class GameManager : public Quenvale::Abstracts::Patterns::SceneSingleton<GameManager> {
 public:
  // Static events: raised without arguments; listeners join when enabled and leave
  // when disabled, and read what they need from the managers.
  static inline engine::Event WaveStartAction;    // the scenery has arrived at a wave
  static inline engine::Event WaveEndAction;      // a scenery move starts; the last wave is cleared
  static inline engine::Event PlayerDieAction;    // the player character's death has ended
  static inline engine::Event GearSpeedUpAction;  // the card panel closed with the speed-up taken
  static inline engine::Event CoinUpdateAction;   // the coin balance changed

  // Editor values.
  // The two scenery pieces, held by their objects so that a reference never
  // outlives them: `_environment1` at x = 0, `_environment2` one length S to the right.
  void SetEnvironment1(engine::SceneObject* environment) { _environment1 = environment; }
  void SetEnvironment2(engine::SceneObject* environment) { _environment2 = environment; }
  void SetChest(engine::SceneObject* chest) { _chest = chest; }
  void SetStoreChest(engine::SceneObject* chest) { _storeChest = chest; }
  void SetStoreChest2(engine::SceneObject* chest) { _storeChest2 = chest; }

  // Lifecycle.
  void OnCreated() override;
  void OnFirstFrame() override;

  // --- currencies and upgrades ---
  // A signed change. A credit (1 or more) is multiplied by the coin multiplier,
  // rounded up and counted as the level's earning; the balance never drops below 0.
  // `fromStart` sets the caption at once instead of counting it up.
  void UpdateCoin(int32_t coin, bool fromStart);
  // The same for gems, through the gem multiplier; it starts no routine and raises no event.
  void UpdateGem(int32_t gem, bool fromStart);

  void IncreaseDamage(float amount) { _upgrades.damageMultiplier += amount; }
  void IncreaseGearEffect(int32_t amount) { _upgrades.gearEffect += amount; }
  void IncreaseDiamondMultiplier(float amount) { _upgrades.diamondMultiplier += amount; }
  void IncreaseCoinMultiplier(float amount) { _upgrades.coinMultiplier += amount; }
  void IncreasePoisonChance(float amount) { _upgrades.poisonChance += amount; }
  void IncreaseInstantKillChance(float amount) { _upgrades.instantKillChance += amount; }
  void IncreaseCriticalChance(float amount) { _upgrades.criticalChance += amount; }
  void IncreaseSlowChance(float amount) { _upgrades.slowAmount += amount; }
  void IncreaseLifestealAmount(float amount) { _upgrades.lifestealAmount += amount; }
  void IncreaseBonusBullets(int32_t amount) { _upgrades.bonusBullets += amount; }
  // Also tells the player character its new maximum health.
  void IncreaseMaxHealth(float amount);
  void IncreaseArmor(float amount) { _upgrades.armor += amount; }
  void IncreaseCriticalDamage(float amount) { _upgrades.criticalDamage += amount; }

  // --- level and wave flow ---
  // The reward for clearing `clearedWave` is the gear store rather than the card
  // chest: after every third wave (3 and 6 in a level of eight).
  static constexpr int32_t kWavesPerGearStore = 3;
  static constexpr bool GearStoreFollows(int32_t clearedWave) {
    return clearedWave >= 1 && clearedWave % kWavesPerGearStore == 0;
  }
  // Asks the spawner for the current wave: true from the first frame (the first
  // enemy after one interval), false from the end of the tutorial (at once).
  void SpawnEnemies(bool spawnAfterWait);
  // Scrolls the scenery one move: into the next wave (true) or to a chest (false).
  void MoveEnvironment(bool spawnEnemiesWithoutControl);
  void DisableChest();
  void DisableStoreChest();
  // An enemy's death animation has ended.
  void UpdateDeadEnemyCount();
  // The player character's death animation has ended.
  void StopLevel();
  // Public for controls wired in the scene; no code of the game calls them.
  void StartNewLevel();
  void ResetLevel();

  // --- read-only values ---
  int32_t Coin() const { return _coin; }
  int32_t Gem() const { return _gem; }
  int32_t WaveCount() const { return _waveCount; }
  int32_t WaveIndex() const { return _waveIndex; }
  int32_t LevelIndex() const { return _levelIndex; }
  int32_t GearEffect() const { return _upgrades.gearEffect; }
  int32_t BonusBullets() const { return _upgrades.bonusBullets; }
  float DamageMultiplier() const { return _upgrades.damageMultiplier; }
  float DiamondMultiplier() const { return _upgrades.diamondMultiplier; }
  float CoinMultiplier() const { return _upgrades.coinMultiplier; }
  float PoisonChance() const { return _upgrades.poisonChance; }
  float InstantKillChance() const { return _upgrades.instantKillChance; }
  float CriticalChance() const { return _upgrades.criticalChance; }
  float SlowAmount() const { return _upgrades.slowAmount; }
  float LifestealAmount() const { return _upgrades.lifestealAmount; }
  float HealthMultiplier() const { return _upgrades.healthMultiplier; }
  float Armor() const { return _upgrades.armor; }
  float CriticalDamage() const { return _upgrades.criticalDamage; }

  int32_t DeadEnemyCount() const { return _deadEnemyCount; }
  int32_t TotalEnemyCount() const { return _totalEnemyCount; }
  int32_t WaveCoinEarning() const { return _waveCoinEarning; }
  int32_t WaveGemEarning() const { return _waveGemEarning; }
  float EnvironmentMoveDistance() const { return _environmentMoveDistance; }
  // True from the start of a scenery move until both of its tweens have completed.
  bool IsEnvironmentMoving() const { return _environmentMove.moving; }
  // Of the move under way (or the last one): whether it leads into a wave.
  bool MoveLeadsIntoWave() const { return _environmentMove.spawnEnemiesWithoutControl; }
  engine::SceneObject* Environment1() const { return _environment1.Get(); }
  engine::SceneObject* Environment2() const { return _environment2.Get(); }
  engine::SceneObject* Chest() const { return _chest.Get(); }
  engine::SceneObject* StoreChest() const { return _storeChest.Get(); }
  engine::SceneObject* StoreChest2() const { return _storeChest2.Get(); }

 protected:
  void SetSingleton(GameManager* instance) override;

 private:
  // One scenery move's own record, kept until both of its tweens have completed.
  struct EnvironmentMove {
    bool spawnEnemiesWithoutControl = false;
    float _environment1TargetX = 0.0f;
    float _environment2TargetX = 0.0f;
    bool moving = false;
  };

  void LoadData();
  void SaveData();
  void ResetCurrencies();
  void ResetRoguelikeCards();
  void UpdateWaveIndex();
  void CompleteEnvironment1Move();
  void CompleteEnvironment2Move();
  void ShowStoreChestAhead(engine::SceneObject* storeChest);
  void ToggleWalking(bool walking);
  Quenvale::Managers::SaveLoadManager* SaveLoad();

  engine::Ref<engine::SceneObject> _environment1;
  engine::Ref<engine::SceneObject> _environment2;
  engine::Ref<engine::SceneObject> _chest;
  engine::Ref<engine::SceneObject> _storeChest;
  engine::Ref<engine::SceneObject> _storeChest2;
  Quenvale::Managers::SaveLoadManager* _saveLoadManager = nullptr;
  // What was loaded key by key; a damaged key is not saved over until it changes.
  SavedValues _savedValues{"GameManager"};

  int32_t _waveCount = 8;
  int32_t _waveIndex = 1;
  int32_t _levelIndex = 1;
  int32_t _coin = 100;
  int32_t _gem = 350;
  int32_t _waveCoinEarning = 0;
  int32_t _waveGemEarning = 0;
  int32_t _deadEnemyCount = 0;
  int32_t _totalEnemyCount = 0;
  int32_t _extraEnemyCount = 5;
  float _environmentMoveDistance = 0.0f;
  float _environment2StartX = 0.0f;
  float _environmentMoveTime = 2.5f;

  // The run's upgrade values, each starting from the value it has in RunUpgrades.
  RunUpgrades _upgrades;

  EnvironmentMove _environmentMove;
  engine::Tween _environment1Tween;
  engine::Tween _environment2Tween;
};
