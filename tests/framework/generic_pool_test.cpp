// The generic object pool: gradual first fill, growth, FIFO order, returns.

#include <gtest/gtest.h>

#include <vector>

#include "Quenvale/Abstracts/Patterns/GenericPoolManager.hpp"
#include "engine/core.hpp"

namespace {

// Counts its switches on and off, so a test can tell how often a copy was made, handed out or put
// away.
struct Bullet : engine::Component {
  int enables = 0;
  int disables = 0;
  void OnEnabled() override { ++enables; }
  void OnDisabled() override { ++disables; }
};

class BulletPool : public Quenvale::Abstracts::Patterns::GenericPoolManager<Bullet> {};

class GenericPoolTest : public ::testing::Test {
 protected:
  // The prefab and the count are set before any frame runs, because the fill starts in the first
  // one. The pool stands at x = 5 so that a copy's local and world positions differ.
  BulletPool& MakePool(int firstTimeSpawnCount = 10) {
    auto& object = engine_.CreateObject("Pool");
    object.transform().SetPosition({5, 0, 0});
    auto pool = object.AddComponent<BulletPool>();
    pool->SetPrefab({"Bullet", [](engine::SceneObject& root) { root.AddComponent<Bullet>(); }});
    pool->SetFirstTimeSpawnCount(firstTimeSpawnCount);
    return *pool;
  }
  // Counts children, so copies in use are included while they stay under the pool, but one moved
  // to another parent is not.
  size_t Copies(const BulletPool& pool) const { return pool.transform().ChildCount(); }
  void Frames(int n) { engine_.RunFrames(n); }

  engine::Engine engine_{1};
};

TEST_F(GenericPoolTest, FillsOneCopyPerFrameFromItsFirstFrame) {
  BulletPool& pool = MakePool();
  std::vector<size_t> idle;
  for (int frame = 0; frame < 12; ++frame) {
    Frames(1);
    idle.push_back(pool.IdleCount());
  }
  EXPECT_EQ(idle, (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}));
  EXPECT_EQ(Copies(pool), 10u);
  for (size_t i = 0; i < Copies(pool); ++i) {
    const engine::SceneObject& copy = pool.transform().Child(i).sceneObject();
    EXPECT_FALSE(copy.ActiveSelf());
    EXPECT_EQ(copy.GetComponent<Bullet>()->disables, 1) << "made, enabled, then put away";
  }
}

TEST_F(GenericPoolTest, ARequestBeforeTheFirstFillGrowsThePoolAndTheFillStillRuns) {
  BulletPool& pool = MakePool();
  engine::Ref<Bullet> early = pool.GetPool();
  ASSERT_NE(early, nullptr);
  EXPECT_TRUE(early->sceneObject().ActiveInHierarchy());
  // The empty pool makes two copies and hands one out, leaving one idle. The fill then adds its
  // full ten without allowing for these: 2 + 10 = 12 copies, 11 of them idle.
  EXPECT_EQ(Copies(pool), 2u);
  EXPECT_EQ(pool.IdleCount(), 1u);
  Frames(10);
  EXPECT_EQ(Copies(pool), 12u);
  EXPECT_EQ(pool.IdleCount(), 11u);
}

TEST_F(GenericPoolTest, AnEmptyPoolGrowsBySpawnCountAndTheSpareCopyServesNext) {
  BulletPool& pool = MakePool();
  Frames(10);
  for (int i = 0; i < 10; ++i) pool.GetPool();
  EXPECT_EQ(Copies(pool), 10u);
  std::vector<size_t> copiesAfter;
  for (int request = 11; request <= 13; ++request) {
    pool.GetPool();
    copiesAfter.push_back(Copies(pool));
  }
  // Request 11 finds nothing idle and adds two copies (12), request 12 takes the spare, and
  // request 13 adds two more (14).
  EXPECT_EQ(copiesAfter, (std::vector<size_t>{12, 12, 14}));
}

TEST_F(GenericPoolTest, CopiesAreHandedOutInTheOrderTheyCameBack) {
  BulletPool& pool = MakePool(3);
  Frames(3);
  engine::Ref<Bullet> a = pool.GetPool();
  engine::Ref<Bullet> b = pool.GetPool();
  engine::Ref<Bullet> c = pool.GetPool();
  // The return order b, c, a differs from the order of handing out, and a last-in, first-out pool
  // would give a, c, b instead.
  pool.SetPool(b);
  pool.SetPool(c);
  pool.SetPool(a);
  EXPECT_EQ(pool.GetPool(), b);
  EXPECT_EQ(pool.GetPool(), c);
  EXPECT_EQ(pool.GetPool(), a);
  EXPECT_EQ(Copies(pool), 3u);
}

TEST_F(GenericPoolTest, AReturnedCopyIsIdleUnderThePoolWithNoRotationUntilHandedOutAgain) {
  BulletPool& pool = MakePool(1);
  Frames(1);
  engine::Ref<Bullet> bullet = pool.GetPool();
  auto& elsewhere = engine_.CreateObject("Elsewhere");
  bullet->transform().SetParent(&elsewhere.transform());
  bullet->transform().SetPosition({1, 2, 3});
  bullet->transform().SetLocalEulerAngles({0, 0, 135});

  pool.SetPool(bullet);
  EXPECT_FALSE(bullet->sceneObject().ActiveSelf());
  // Once when the fill put it away and once for this return.
  EXPECT_EQ(bullet->disables, 2);
  EXPECT_EQ(bullet->transform().Parent(), &pool.transform());
  EXPECT_EQ(bullet->transform().LocalRotation(), engine::Quaternion(1, 0, 0, 0));
  // Under the pool at (5, 0, 0) this world position is local (-4, 2, 3), so the return has to
  // change the local position to keep the copy in place.
  EXPECT_NEAR(glm::distance(bullet->transform().Position(), engine::Vector3(1, 2, 3)), 0.0f, 1e-5f)
      << "it keeps its place in the world";
  Frames(5);
  EXPECT_FALSE(bullet->sceneObject().ActiveSelf());
  EXPECT_EQ(pool.GetPool(), bullet);
  EXPECT_TRUE(bullet->sceneObject().ActiveInHierarchy());
  // On once when made, then once for each of the two requests: 1 + 2 = 3.
  EXPECT_EQ(bullet->enables, 3);
}

}  // namespace
