// The game controller's saved values, currencies and upgrades, on the real level
// scene.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Quenvale/Concretes/Managers/SaveLoadManager.hpp"
#include "support/level_fixture.hpp"

namespace {

using testing_support::LevelFixture;

// Checks what the game controller does with saved values at start-up, with coin and gem changes in
// play, and with upgrades and their reset. The tests share no state of their own: each builds a
// level, writes any saves it needs, and only then calls Start, because the balances and the level
// index are read from the saves there. Expectations are read back through the controller's
// getters, the captured log and the stored preferences. The table-driven tests build a new level
// for each row, so one row's changes to the controller do not serve as the next row's start.
struct SavedValues {
  std::vector<std::pair<std::string, int32_t>> saved;
  int32_t coin, gem, levelIndex;
};

TEST(GameManagerLoadTest, BalancesAreToppedUpToTheirFloorsAndTheLevelIndexIsKept) {
  const SavedValues cases[] = {
      {{}, 100, 350, 1},                                              // first launch
      {{{"Coin", 20}, {"Gem", 500}}, 100, 500, 1},                    // below the coin floor
      {{{"Coin", 250}, {"Gem", 349}, {"LevelIndex", 4}}, 250, 350, 4},  // below the gem floor
      {{{"Coin", -7}, {"Gem", 0}, {"LevelIndex", 12}}, 100, 350, 12},
      {{{"Coin", std::numeric_limits<int32_t>::max()}}, std::numeric_limits<int32_t>::max(), 350, 1},
  };
  for (const SavedValues& c : cases) {
    LevelFixture level;
    for (const auto& [key, value] : c.saved) level.SaveInt(key, value);
    level.Start();
    // The trace names just the first saved pair, and the empty check comes first because front()
    // on an empty vector is undefined.
    SCOPED_TRACE(c.saved.empty() ? "no saves" : c.saved.front().first + "=" + std::to_string(c.saved.front().second));
    EXPECT_EQ(level.Game().Coin(), c.coin);
    EXPECT_EQ(level.Game().Gem(), c.gem);
    EXPECT_EQ(level.Game().LevelIndex(), c.levelIndex);
  }
}

// One damaged value costs only itself: the others load, it keeps its start value,
// the log names it, and its stored text stays until the value changes in play.
TEST(GameManagerLoadTest, ADamagedValueKeepsItsStartValueAloneAndIsNotSavedOverUntilItChanges) {
  // The three numbers are the values expected after loading: the damaged key shows its start value
  // (100, 350 or 1) and the other two show what was saved (500, 900 or 5).
  struct Case {
    const char* damaged;
    int32_t coin, gem, levelIndex;
  };
  const Case cases[] = {
      {"Coin", 100, 900, 5},
      {"Gem", 500, 350, 5},
      {"LevelIndex", 500, 900, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damaged);
    LevelFixture level;
    level.SaveInt("Coin", 500);
    level.SaveInt("Gem", 900);
    level.SaveInt("LevelIndex", 5);
    // Replaces the good value written just above under the same key, so exactly one of the three
    // is unreadable.
    level.SaveRaw(c.damaged, "not a saved value");
    // Capturing has to begin before Start, since the error is logged while the saves are loaded.
    engine::LogCapture log;
    level.Start();
    GameManager& game = level.Game();
    EXPECT_EQ(game.Coin(), c.coin);
    EXPECT_EQ(game.Gem(), c.gem);
    EXPECT_EQ(game.LevelIndex(), c.levelIndex);
    ASSERT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(std::string("GameManager: saved value \"") + c.damaged + "\" is damaged"));
    // The level goes on: registered, and the first wave comes.
    EXPECT_EQ(GameManager::Instance(), &game);
    level.StepSeconds(5.1);
    EXPECT_EQ(level.SpawnedEnemyCount(), 1u);

    // A save that leaves the damaged value as it was writes only the others.
    engine::LogCapture saves;
    // A change of 0 leaves the balance alone but still sets off a save, which shows what gets
    // written when nothing has changed.
    game.UpdateCoin(0, false);
    std::vector<std::string> written;
    for (const std::string& line : saves.Texts())
      for (const char* key : {"Coin", "Gem", "LevelIndex"})
        if (line.starts_with(std::string("<color=red>") + key + "</color> <color=red>")) written.push_back(key);
    EXPECT_EQ(written.size(), 2u);
    // The elements are std::string, so comparing them with the char pointer compares the text and
    // not the addresses.
    EXPECT_EQ(std::count(written.begin(), written.end(), c.damaged), 0);
    EXPECT_EQ(level.Engine().preferences().GetString(c.damaged), "not a saved value");
    // Once it changes it is saved like any other.
    if (std::string(c.damaged) == "Coin") game.UpdateCoin(10, false);
    if (std::string(c.damaged) == "Gem") game.UpdateGem(10, false);
    // The level index has no update call here, so it is changed by play: the loop plays all waves
    // but the last, and ClearWave finishes that one.
    if (std::string(c.damaged) == "LevelIndex") {
      // Winning the level raises it to 2.
      for (int wave = 1; wave < game.WaveCount(); ++wave) level.PlayWave();
      ASSERT_TRUE(level.ClearWave());
      EXPECT_EQ(game.LevelIndex(), 2);
    }
    EXPECT_NE(level.Engine().preferences().GetString(c.damaged), "not a saved value");
  }
}

// A saved level outside 1 ... 1,000,000 (a hand-edited file, an old fault) is
// brought inside and said so: a negative level makes waves of no enemies.
TEST(GameManagerLoadTest, AnOutOfRangeLevelIndexIsClampedAndLogged) {
  // The value written to the saves, and the level index the controller should then use.
  struct Case {
    int32_t saved, played;
  };
  for (const Case& c : {Case{std::numeric_limits<int32_t>::max(), 1000000}, Case{-4, 1}, Case{0, 1},
                        Case{std::numeric_limits<int32_t>::min(), 1}, Case{1000000, 1000000}}) {
    SCOPED_TRACE(c.saved);
    LevelFixture level;
    level.SaveInt("LevelIndex", c.saved);
    engine::LogCapture log;
    level.Start();
    level.Step(1);
    EXPECT_EQ(level.Game().LevelIndex(), c.played);
    // The enemy total follows the clamped index: a saved -4 is played as level 1 and gives 6
    // enemies.
    EXPECT_EQ(level.Game().TotalEnemyCount(), c.played + 5);
    // The message is expected exactly when clamping changed the value, so the upper limit itself,
    // 1000000, must load without it.
    EXPECT_EQ(log.Contains("saved level index " + std::to_string(c.saved) + " is outside 1 to 1000000"),
              c.saved != c.played);
  }
}

TEST(GameManagerCurrencyTest, ChangesGoThroughTheMultiplierRoundedUpAndNeverBelowZero) {
  struct Case {
    const char* what;
    int32_t startCoin;
    // Added to the starting multiplier of 1, so 0.25 turns a credit of 10 into 12.5, rounded up to
    // 13, and a balance of 100 into 113.
    float multiplierIncrease;
    int32_t change;
    int32_t coin;
    // Credits after the multiplier; charges leave it at 0. It is not cut down with the balance: in
    // the last row just 5 coins fit, yet 100 are counted as earned.
    int32_t earning;
  };
  const Case cases[] = {
      {"plain credit", 100, 0.0f, 10, 110, 10},
      {"12.5 rounds up", 100, 0.25f, 10, 113, 13},
      {"single precision: 0.3 x 50 is 15.000001", 100, -0.7f, 50, 116, 16},
      {"a charge is not multiplied", 100, 0.25f, -40, 60, 0},
      {"a charge past the balance leaves 0", 130, 0.0f, -150, 0, 0},
      {"zero changes nothing", 100, 1.0f, 0, 100, 0},
      {"no wrap past the largest balance", std::numeric_limits<int32_t>::max() - 5, 0.0f, 100,
       std::numeric_limits<int32_t>::max(), 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelFixture level;
    // Every start value in the table is at least 100, so the floor applied at loading does not
    // alter it.
    level.SaveInt("Coin", c.startCoin);
    level.Start();
    GameManager& game = level.Game();
    if (c.multiplierIncrease != 0.0f) game.IncreaseCoinMultiplier(c.multiplierIncrease);
    int raised = 0;
    // A local struct cannot use the enclosing function's local variables, so the counter reaches
    // raised through a pointer.
    struct Counter : engine::Component {
      int* count = nullptr;
      void Heard() { ++*count; }
    };
    engine::Ref<Counter> counter = level.Engine().CreateObject("Counter").AddComponent<Counter>();
    // Must be set before the action is raised, because Heard dereferences it without a check.
    counter->count = &raised;
    GameManager::CoinUpdateAction.Add(counter.Get(), &Counter::Heard);
    // Started after loading and the multiplier change, so that the exact comparison below sees
    // just the lines of this one update.
    engine::LogCapture log;
    game.UpdateCoin(c.change, false);
    // The action belongs to the class and not to this level, so the listener is taken off before
    // the counter and raised go out of scope.
    GameManager::CoinUpdateAction.Remove(counter.Get(), &Counter::Heard);
    EXPECT_EQ(game.Coin(), c.coin);
    EXPECT_EQ(game.WaveCoinEarning(), c.earning);
    // Listeners are told once per call, even when the change is 0 or the balance is capped.
    EXPECT_EQ(raised, 1);
    // All three values are saved, in this order, at every change.
    const std::string coinLine = "<color=red>Coin</color> <color=red>" + std::to_string(c.coin) + "</color> data saved";
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{coinLine, "<color=red>Gem</color> <color=red>350</color> data saved",
                                                     "<color=red>LevelIndex</color> <color=red>1</color> data saved"}));
  }
}

TEST(GameManagerCurrencyTest, GemsGoThroughTheGemMultiplierAndAreSaved) {
  LevelFixture level;
  level.Start();
  GameManager& game = level.Game();
  game.IncreaseDiamondMultiplier(0.5f);
  game.UpdateGem(50, false);
  // The multiplier is 1 + 0.5, so 50 gems become 75 on top of the starting 350.
  EXPECT_EQ(game.Gem(), 425);
  EXPECT_EQ(game.WaveGemEarning(), 75);
  game.UpdateGem(-1000, false);  // a card dearer than the balance
  EXPECT_EQ(game.Gem(), 0);
  EXPECT_EQ(game.WaveGemEarning(), 75);
  // Reads the stored number itself: the floor of 350 is applied when a level starts, not when a
  // balance is saved.
  auto* saves = Quenvale::Managers::SaveLoadManager::CreateInstance(Quenvale::Enums::SaveLoadType::LocalPrefs);
  EXPECT_EQ(saves->LoadDataProcess<int32_t>("Gem"), 0);
}

TEST(GameManagerUpgradeTest, EachIncreaseAddsToItsOwnValueAndAResetBringsBackTheStartValues) {
  LevelFixture level;
  level.Start();
  GameManager& game = level.Game();
  game.IncreaseDamage(0.1f);
  game.IncreaseGearEffect(2);
  game.IncreaseDiamondMultiplier(0.2f);
  game.IncreaseCoinMultiplier(0.3f);
  game.IncreasePoisonChance(0.4f);
  game.IncreaseInstantKillChance(0.05f);
  game.IncreaseCriticalChance(0.1f);
  game.IncreaseSlowChance(0.15f);
  game.IncreaseLifestealAmount(0.25f);
  game.IncreaseBonusBullets(1);
  // Increased twice to show that steps add up: 1 + 0.5 + 0.5 is 2.0, where compounding would give
  // 2.25.
  game.IncreaseMaxHealth(0.5f);
  game.IncreaseMaxHealth(0.5f);
  game.IncreaseArmor(0.2f);
  game.IncreaseCriticalDamage(0.5f);
  EXPECT_FLOAT_EQ(game.DamageMultiplier(), 1.1f);
  EXPECT_EQ(game.GearEffect(), 2);
  EXPECT_FLOAT_EQ(game.DiamondMultiplier(), 1.2f);
  EXPECT_FLOAT_EQ(game.CoinMultiplier(), 1.3f);
  EXPECT_FLOAT_EQ(game.PoisonChance(), 0.4f);
  EXPECT_FLOAT_EQ(game.InstantKillChance(), 0.05f);
  // Critical chance starts at 0.05 and critical damage at 1.25, so their results are 0.15 and 1.75
  // and not the bare increases.
  EXPECT_FLOAT_EQ(game.CriticalChance(), 0.15f);
  EXPECT_FLOAT_EQ(game.SlowAmount(), 0.15f);
  EXPECT_FLOAT_EQ(game.LifestealAmount(), 0.25f);
  EXPECT_EQ(game.BonusBullets(), 1);
  EXPECT_FLOAT_EQ(game.HealthMultiplier(), 2.0f);
  EXPECT_FLOAT_EQ(game.Armor(), 0.2f);
  EXPECT_FLOAT_EQ(game.CriticalDamage(), 1.75f);

  // With the multiplier at 1.3 this lifts the coins far above 100 and makes the wave earning
  // non-zero, so the reset has to lower both; topping up to the floor would not be enough.
  game.UpdateCoin(400, false);
  game.ResetLevel();
  EXPECT_EQ(game.Coin(), 100);
  EXPECT_EQ(game.Gem(), 350);
  EXPECT_EQ(game.WaveCoinEarning(), 0);
  EXPECT_FLOAT_EQ(game.DamageMultiplier(), 1.0f);
  EXPECT_EQ(game.GearEffect(), 0);
  EXPECT_FLOAT_EQ(game.DiamondMultiplier(), 1.0f);
  EXPECT_FLOAT_EQ(game.CoinMultiplier(), 1.0f);
  EXPECT_FLOAT_EQ(game.PoisonChance(), 0.0f);
  EXPECT_FLOAT_EQ(game.InstantKillChance(), 0.0f);
  EXPECT_FLOAT_EQ(game.CriticalChance(), 0.05f);
  EXPECT_FLOAT_EQ(game.SlowAmount(), 0.0f);
  EXPECT_FLOAT_EQ(game.LifestealAmount(), 0.0f);
  EXPECT_EQ(game.BonusBullets(), 0);
  EXPECT_FLOAT_EQ(game.HealthMultiplier(), 1.0f);
  EXPECT_FLOAT_EQ(game.Armor(), 0.0f);
  EXPECT_FLOAT_EQ(game.CriticalDamage(), 1.25f);
}

}  // namespace
