// The level from wave to chest to wave, won and lost, and started again, on the
// real level scene. Combat is played by the fixture: it kills enemies the way
// their deaths reach the spawner and the game controller.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quenvale/Concretes/Managers/SaveLoadManager.hpp"
#include "support/level_fixture.hpp"

namespace {

using testing_support::LevelFixture;

// Records the static events in the order they are raised.
class EventRecorder : public engine::Component {
 public:
  std::vector<std::string> heard;
  void OnEnabled() override {
    GameManager::WaveStartAction.Add(this, &EventRecorder::WaveStart);
    GameManager::WaveEndAction.Add(this, &EventRecorder::WaveEnd);
    GameManager::PlayerDieAction.Add(this, &EventRecorder::PlayerDie);
  }
  void OnDisabled() override {
    GameManager::WaveStartAction.Remove(this, &EventRecorder::WaveStart);
    GameManager::WaveEndAction.Remove(this, &EventRecorder::WaveEnd);
    GameManager::PlayerDieAction.Remove(this, &EventRecorder::PlayerDie);
  }
  void WaveStart() { heard.push_back("start"); }
  void WaveEnd() { heard.push_back("end"); }
  void PlayerDie() { heard.push_back("die"); }
};

float X(engine::SceneObject* o) { return o->transform().Position().x; }

TEST(LevelFlowTest, EachWaveHasOneEnemyMoreThanTheOneBefore) {
  {
    LevelFixture level;
    level.Start();
    level.Step(1);
    EXPECT_EQ(level.Game().TotalEnemyCount(), 6);
    level.PlayWave();
    EXPECT_EQ(level.Game().WaveIndex(), 2);
    EXPECT_EQ(level.Game().TotalEnemyCount(), 7);
  }
  {
    LevelFixture level;
    level.SaveInt("LevelIndex", 3);
    level.Start();
    level.Step(1);
    for (int w = 1; w < 5; ++w) level.PlayWave();
    EXPECT_EQ(level.Game().WaveIndex(), 5);
    EXPECT_EQ(level.Game().TotalEnemyCount(), 12);
  }
}

TEST(LevelFlowTest, AClearedWaveMovesTheSceneryToTheCardChestAndLeavingItStartsTheNextWave) {
  LevelFixture level;
  level.Start();
  engine::Ref<EventRecorder> recorder = level.Engine().CreateObject("Recorder").AddComponent<EventRecorder>();
  level.Step(1);
  GameManager& game = level.Game();
  ASSERT_TRUE(level.ClearWave());
  EXPECT_EQ(recorder->heard, std::vector<std::string>{"end"});
  EXPECT_TRUE(game.IsEnvironmentMoving());
  EXPECT_FALSE(game.Chest()->ActiveSelf());  // shown when the move completes
  // 2.5 s, linear: halfway there at half time.
  level.StepSeconds(1.25);
  EXPECT_NEAR(X(game.Environment1()), -5.0f, 0.2f);
  level.FinishMove();
  EXPECT_NEAR(X(game.Environment1()), -10.0f, 1e-3f);
  EXPECT_NEAR(X(game.Environment2()), 10.0f, 1e-3f);
  EXPECT_TRUE(game.Chest()->ActiveSelf());
  EXPECT_FALSE(game.StoreChest()->ActiveSelf());

  // The chest waits for the player; no enemy comes meanwhile.
  const size_t before = level.SpawnedEnemyCount();
  level.StepSeconds(10);
  EXPECT_EQ(level.SpawnedEnemyCount(), before);

  level.LeaveChest();
  EXPECT_FALSE(game.Chest()->ActiveSelf());
  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"end", "end"}));
  level.FinishMove();
  // Gears turn again, then the spawner starts wave 2: its first enemy at once.
  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"end", "end", "start"}));
  EXPECT_EQ(level.SpawnedEnemyCount(), before + 1);
  EXPECT_FLOAT_EQ(level.Spawner().SpawnInterval(), 3.5f);
}

TEST(LevelFlowTest, TheSceneryLeapFrogsAndReturnsAfterFourMoves) {
  LevelFixture level;
  level.Start();
  level.Step(1);
  GameManager& game = level.Game();
  const std::vector<std::pair<float, float>> afterMove = {{-10, 10}, {20, 0}, {10, -10}, {0, 20}};
  for (size_t move = 0; move < afterMove.size(); ++move) {
    if (move % 2 == 0) {
      level.ClearWave();
    } else {
      level.LeaveChest();
    }
    level.FinishMove();
    SCOPED_TRACE("move " + std::to_string(move + 1));
    EXPECT_NEAR(X(game.Environment1()), afterMove[move].first, 1e-3f);
    EXPECT_NEAR(X(game.Environment2()), afterMove[move].second, 1e-3f);
  }
}

TEST(LevelFlowTest, AfterTheThirdWaveTheStoreChestsAheadShowAsTheMoveStartsAndTheStoreOpens) {
  LevelFixture level;
  level.Start();
  level.Step(1);
  GameManager& game = level.Game();
  level.PlayWave();
  level.PlayWave();
  ASSERT_EQ(game.WaveIndex(), 3);
  level.ClearWave();
  ASSERT_EQ(game.WaveIndex(), 4);
  // Both stand ahead of the character (x > 0) and show at once; the card chest does not.
  EXPECT_TRUE(game.IsEnvironmentMoving());
  EXPECT_TRUE(game.StoreChest()->ActiveSelf());
  EXPECT_TRUE(game.StoreChest2()->ActiveSelf());
  level.FinishMove();
  EXPECT_FALSE(game.Chest()->ActiveSelf());
  EXPECT_NEAR(X(game.StoreChest()), 1.0f, 1e-3f);  // stopped just ahead of the character
  level.LeaveChest();
  EXPECT_FALSE(game.StoreChest()->ActiveSelf());
  EXPECT_FALSE(game.StoreChest2()->ActiveSelf());
  level.FinishMove();

  // After wave 4 the card chest shows only when the move completes.
  level.ClearWave();
  EXPECT_FALSE(game.Chest()->ActiveSelf());
  EXPECT_FALSE(game.StoreChest()->ActiveSelf());
  level.FinishMove();
  EXPECT_TRUE(game.Chest()->ActiveSelf());

  // After wave 6 the second store chest is the one that stops ahead. A store chest
  // placed behind the character (x <= 0) stays hidden.
  level.LeaveChest();
  level.FinishMove();
  level.PlayWave();
  ASSERT_EQ(game.WaveIndex(), 6);
  game.StoreChest()->transform().SetPosition({-3.0f, 0, 0});
  level.ClearWave();
  EXPECT_FALSE(game.StoreChest()->ActiveSelf());
  EXPECT_TRUE(game.StoreChest2()->ActiveSelf());
  level.FinishMove();
  EXPECT_NEAR(X(game.StoreChest2()), 1.0f, 1e-3f);
}

TEST(LevelFlowTest, ClearingTheEighthWaveWinsWithoutAMoveAndSavesTheNextLevel) {
  LevelFixture level;
  level.Start();
  engine::Ref<EventRecorder> recorder = level.Engine().CreateObject("Recorder").AddComponent<EventRecorder>();
  level.Step(1);
  GameManager& game = level.Game();
  for (int w = 1; w < 8; ++w) level.PlayWave();
  ASSERT_EQ(game.WaveIndex(), 8);
  game.IncreaseDiamondMultiplier(0.5f);
  game.UpdateCoin(40, false);  // a kill's coins, counted as the level's earning
  recorder->heard.clear();
  ASSERT_TRUE(level.ClearWave());
  EXPECT_FALSE(game.IsEnvironmentMoving());
  EXPECT_EQ(recorder->heard, std::vector<std::string>{"end"});
  EXPECT_EQ(game.LevelIndex(), 2);
  EXPECT_EQ(game.WaveIndex(), 1);
  EXPECT_EQ(game.Gem(), 350 + 75);
  EXPECT_EQ(game.WaveCoinEarning(), 0);
  EXPECT_EQ(game.WaveGemEarning(), 0);
  auto* saves = Quenvale::Managers::SaveLoadManager::CreateInstance(Quenvale::Enums::SaveLoadType::LocalPrefs);
  EXPECT_EQ(saves->LoadDataProcess<int32_t>("LevelIndex"), 2);
  EXPECT_EQ(saves->LoadDataProcess<int32_t>("Gem"), 425);
}

TEST(LevelFlowTest, TheDeathOfThePlayerRaisesPlayerDieAndTheSpawnerGoesOn) {
  LevelFixture level;
  level.Start();
  engine::Ref<EventRecorder> recorder = level.Engine().CreateObject("Recorder").AddComponent<EventRecorder>();
  level.StepSeconds(5.1);
  ASSERT_EQ(level.SpawnedEnemyCount(), 1u);
  level.Game().StopLevel();
  EXPECT_EQ(recorder->heard, std::vector<std::string>{"die"});
  level.StepSeconds(5);
  EXPECT_EQ(level.SpawnedEnemyCount(), 2u);
}

TEST(LevelFlowTest, StartingAgainKeepsOnlyTheSavedValues) {
  LevelFixture level;
  level.Start();
  level.Step(1);
  GameManager& game = level.Game();
  level.PlayWave();
  game.IncreaseDamage(1.0f);
  game.UpdateCoin(250, false);
  game.UpdateGem(-300, false);
  // Closing the lose panel: 100 coins, then the level scene again.
  game.UpdateCoin(100, false);
  const engine::Ref<GameManager> before(&game);
  level.ReloadLevel();
  level.Step(1);
  GameManager& again = level.Game();
  EXPECT_FALSE(before);  // the old scene's controller is gone
  EXPECT_EQ(again.Coin(), 450);
  EXPECT_EQ(again.Gem(), 350);  // 50 saved, raised to the floor
  EXPECT_EQ(again.LevelIndex(), 1);
  EXPECT_EQ(again.WaveIndex(), 1);
  EXPECT_EQ(again.TotalEnemyCount(), 6);
  EXPECT_EQ(again.WaveCoinEarning(), 0);
  EXPECT_FLOAT_EQ(again.DamageMultiplier(), 1.0f);
  EXPECT_EQ(level.SpawnedEnemyCount(), 0u);
  EXPECT_NEAR(X(again.Environment1()), 0.0f, 1e-6f);
}

}  // namespace
