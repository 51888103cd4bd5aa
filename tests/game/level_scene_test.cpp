// The level scene as a launch builds it: loading scene first, then the level.

#include <gtest/gtest.h>

#include "support/level_fixture.hpp"

namespace {

TEST(LevelSceneTest, LaunchGoesFromTheLoadingSceneToTheLevelWithTheStartingBalances) {
  testing_support::LevelFixture level;
  level.Start();
  EXPECT_EQ(level.Engine().ActiveSceneName(), content::kLevelSceneName);
  level.Step(1);
  EXPECT_EQ(level.Game().Coin(), 100);
  EXPECT_EQ(level.Game().Gem(), 350);
  EXPECT_EQ(level.Game().LevelIndex(), 1);
  EXPECT_EQ(level.Game().TotalEnemyCount(), 6);
  EXPECT_FLOAT_EQ(level.Game().EnvironmentMoveDistance(), 10.0f);
}

}  // namespace
