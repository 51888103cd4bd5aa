// The enemy spawner on the real level scene: when enemies come, how many, and
// which templates.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Concretes/EnemySpawner.hpp"
#include "data/content_tables.hpp"
#include "level/templates/enemy_templates.hpp"
#include "support/level_fixture.hpp"

namespace {

using testing_support::LevelFixture;

// Frames (from the first frame of the level) at which the spawner made enemies.
std::vector<int> SpawnFrames(LevelFixture& level, int frames) {
  std::vector<int> at;
  size_t seen = level.SpawnedEnemyCount();
  for (int f = 0; f < frames; ++f) {
    level.Step(1);
    for (; seen < level.SpawnedEnemyCount(); ++seen) at.push_back(f + 1);
  }
  return at;
}

// The kind (weak 0, middle 1, strong 2) of the template an enemy was made from.
int KindOf(LevelFixture& level, const engine::SceneObject& enemy) {
  for (const EnemyPrefab& p : level.Spawner().EnemyPrefabs())
    if (p.prefab.name == enemy.Name()) return p.kind;
  return -1;
}

TEST(EnemySpawnerTest, TheFirstWaveOfLevelOneWaitsFiveSecondsBetweenWeakEnemies) {
  LevelFixture level;
  level.Start();
  const std::vector<int> at = SpawnFrames(level, 60 * 40);
  // Started on the level's first frame; one every 300 frames after that.
  ASSERT_EQ(at.size(), 6u);
  for (size_t i = 0; i < at.size(); ++i) EXPECT_EQ(at[i], 301 + 300 * static_cast<int>(i)) << i;
  for (engine::Transform* enemy : level.Spawner().transform().Children())
    EXPECT_EQ(KindOf(level, enemy->sceneObject()), 0);
}

TEST(EnemySpawnerTest, AfterTheTutorialAndInLaterWavesTheFirstEnemyComesAtOnce) {
  LevelFixture level;
  level.Start();
  level.Step(1);
  // The tutorial's merge step starts the first wave without the wait.
  const size_t before = level.SpawnedEnemyCount();
  level.Game().SpawnEnemies(false);
  EXPECT_EQ(level.SpawnedEnemyCount(), before + 1);
  const std::vector<int> at = SpawnFrames(level, 301);
  EXPECT_EQ(at.back(), 300);

  LevelFixture later;
  later.Start();
  later.Step(1);
  later.PlayWave();  // wave 2 has started: its first enemy is out
  EXPECT_EQ(later.Spawner().EnemyCount(), 6);
  const std::vector<int> next = SpawnFrames(later, 211);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0], 210);  // 3.5 s
}

TEST(EnemySpawnerTest, ClearingTheFieldEarlySendsAGroupOfWeakEnemiesAtOnce) {
  LevelFixture level;
  level.Start();
  level.Step(1);
  for (int w = 1; w < 4; ++w) level.PlayWave();
  ASSERT_EQ(level.Game().WaveIndex(), 4);
  EnemySpawner& spawner = level.Spawner();
  ASSERT_EQ(spawner.EnemyCount(), 8);  // 9 in wave 4, the first already out
  const size_t before = level.SpawnedEnemyCount();
  ASSERT_TRUE(level.KillNextEnemy());
  const size_t group = level.SpawnedEnemyCount() - before;
  EXPECT_GE(group, 2u);
  EXPECT_LE(group, 5u);
  for (size_t i = before; i < level.SpawnedEnemyCount(); ++i)
    EXPECT_EQ(KindOf(level, spawner.transform().Children()[i]->sceneObject()), 0);
  // The interval starts again from the kill.
  const std::vector<int> at = SpawnFrames(level, 211);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0], 210);
}

// The group sent when the field is cleared early is drawn from 2 up to all but
// one of those still due (exclusive), at most 5, and exactly 2 when that range is empty.
TEST(EnemySpawnerTest, TheGroupSentAtOnceFitsWhatIsStillDue) {
  struct Case {
    int32_t due;  // still to come in wave 2 (7 in all) when the field is cleared
    size_t fewest, most;
  };
  const Case cases[] = {{6, 2, 4}, {4, 2, 2}, {3, 2, 2}, {2, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.due) + " due");
    for (uint32_t seed = 1; seed <= 5; ++seed) {
      LevelFixture level(seed);
      level.Start();
      level.Step(1);
      level.PlayWave();
      EnemySpawner& spawner = level.Spawner();
      level.StepUntil([&] { return spawner.EnemyCount() == c.due; }, 60 * 60);
      ASSERT_EQ(spawner.EnemyCount(), c.due);
      for (int32_t alive = spawner.AliveEnemyCount(); alive > 1; --alive) level.KillNextEnemy();
      const size_t before = level.SpawnedEnemyCount();
      level.KillNextEnemy();
      const size_t group = level.SpawnedEnemyCount() - before;
      EXPECT_GE(group, c.fewest);
      EXPECT_LE(group, c.most);
      EXPECT_EQ(spawner.EnemyCount(), c.due - static_cast<int32_t>(group));
    }
  }
}

TEST(EnemySpawnerTest, WithOneEnemyStillDueAClearedFieldBringsItAloneAndAtOnce) {
  LevelFixture level;
  level.Start();
  level.Step(1);
  level.PlayWave();
  EnemySpawner& spawner = level.Spawner();
  // The board's thrown weapons deal nothing here: the test does the killing.
  level.Game().IncreaseDamage(-level.Game().DamageMultiplier());
  // Wave 2 has 7: let all but the last come, killing none, then clear the field.
  level.StepUntil([&] { return spawner.EnemyCount() == 1; }, 60 * 60);
  ASSERT_EQ(spawner.AliveEnemyCount(), 6);
  for (int i = 0; i < 5; ++i) level.KillNextEnemy();
  const size_t before = level.SpawnedEnemyCount();
  level.KillNextEnemy();
  EXPECT_EQ(level.SpawnedEnemyCount(), before + 1);
  EXPECT_EQ(spawner.EnemyCount(), 0);
}

TEST(EnemySpawnerTest, TemplateOddsRiseWithWaveAndLevel) {
  struct Case {
    int32_t levelIndex;
    std::array<double, 3> odds;
  };
  // Level 2, wave 1: a = 0.04. Level 50, wave 1: a = 1, every enemy the strong one.
  const Case cases[] = {{2, {0.7968, 0.1632, 0.04}}, {50, {0.0, 0.0, 1.0}}};
  constexpr int kRolls = 4000;
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.levelIndex));
    LevelFixture level(7);
    level.SaveInt("LevelIndex", c.levelIndex);
    level.Start();
    level.Step(1);
    EnemySpawner& spawner = level.Spawner();
    const size_t before = level.SpawnedEnemyCount();
    // A wave of one, without the wait: one single spawn, at once.
    for (int i = 0; i < kRolls; ++i) spawner.SpawnEnemies(1, false);
    std::array<int, 3> counts{};
    const auto& children = spawner.transform().Children();
    for (size_t i = before; i < children.size(); ++i) ++counts[static_cast<size_t>(KindOf(level, children[i]->sceneObject()))];
    for (size_t k = 0; k < 3; ++k) {
      const double share = static_cast<double>(counts[k]) / kRolls;
      EXPECT_NEAR(share, c.odds[k], 0.02) << "kind " << k;
    }
  }
}

// The kind is drawn as before; then the template of that kind whose levels hold
// the current one, drawn evenly when several do.
TEST(EnemySpawnerTest, EachKindTakesTheTemplatesOfItsLevelsAndDrawsAmongSeveral) {
  const auto& rows = content::Tables().enemies;
  auto named = [&](int32_t kind, const std::string& name, int32_t from, int32_t to) {
    for (content::EnemyRow row : rows)
      if (row.kind == kind) {
        row.name = name;
        return EnemyPrefab{content::EnemyTemplate(row), kind, from, to};
      }
    throw std::logic_error("the table has no enemy of a kind");
  };
  const std::vector<EnemyPrefab> prefabs = {
      named(EnemyPrefab::kWeak, "Early", 1, 3), named(EnemyPrefab::kWeak, "LateA", 4, 0),
      named(EnemyPrefab::kWeak, "LateB", 4, 0), named(EnemyPrefab::kMiddle, "Middle", 1, 0),
      named(EnemyPrefab::kStrong, "Strong", 1, 0)};
  struct Case {
    int32_t levelIndex;
    std::map<std::string, double> weakShares;  // of the weak enemies made
  };
  const Case cases[] = {{3, {{"Early", 1.0}}}, {4, {{"LateA", 0.5}, {"LateB", 0.5}}}};
  constexpr int kRolls = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.levelIndex));
    LevelFixture level(11);
    level.SaveInt("LevelIndex", c.levelIndex);
    level.Start();
    level.Step(1);
    EnemySpawner& spawner = level.Spawner();
    spawner.SetEnemyPrefabs(prefabs);
    const size_t before = level.SpawnedEnemyCount();
    for (int i = 0; i < kRolls; ++i) spawner.SpawnEnemies(1, false);
    std::map<std::string, int> counts;
    int weak = 0;
    const auto& children = spawner.transform().Children();
    for (size_t i = before; i < children.size(); ++i) {
      const std::string& name = children[i]->sceneObject().Name();
      ++counts[name];
      if (name == "Early" || name.rfind("Late", 0) == 0) ++weak;
    }
    ASSERT_GT(weak, kRolls / 2);
    for (const auto& [name, share] : c.weakShares)
      EXPECT_NEAR(static_cast<double>(counts[name]) / weak, share, 0.05) << name;
    EXPECT_EQ(counts["Early"] + counts["LateA"] + counts["LateB"], weak);
  }
}

TEST(EnemySpawnerTest, EnemiesAppearAtTheSpawnPointWithinATenthUpOrDown) {
  LevelFixture level(3);
  level.SaveInt("LevelIndex", 2);
  level.Start();
  level.Step(1);
  EnemySpawner& spawner = level.Spawner();
  for (int i = 0; i < 200; ++i) spawner.SpawnEnemies(1, false);
  const engine::Vector3 point = spawner.SpawnPoint()->transform().Position();
  float low = 1, high = -1;
  for (engine::Transform* enemy : spawner.transform().Children()) {
    const engine::Vector3 p = enemy->Position();
    EXPECT_FLOAT_EQ(p.x, point.x);
    EXPECT_FLOAT_EQ(p.z, point.z);
    low = std::min(low, p.y - point.y);
    high = std::max(high, p.y - point.y);
    EXPECT_EQ(enemy->Parent(), &spawner.transform());
  }
  EXPECT_GE(low, -0.1f - 1e-5f);
  EXPECT_LE(high, 0.1f + 1e-5f);
  EXPECT_LT(low, -0.05f);
  EXPECT_GT(high, 0.05f);
}

}  // namespace
