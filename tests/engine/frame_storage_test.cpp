// The storage the frame path keeps for itself so that steady play allocates
// nothing: callbacks held in place, the ring of a pool's idle copies, interned
// material properties, routine frames and tween paths reused.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/callback.hpp"
#include "engine/core.hpp"
#include "engine/render.hpp"
#include "engine/ring_queue.hpp"
#include "engine/tween.hpp"

namespace {

TEST(CallbackTest, HoldsSmallAndLargeCallablesAndCopiesThem) {
  int calls = 0;
  auto shared = std::make_shared<int>(0);
  engine::Callback small = [&calls, shared] { ++calls; ++*shared; };
  std::array<char, 200> big{};
  big[0] = 1;
  engine::Callback large = [&calls, big] { calls += big[0]; };
  engine::Callback copy = small;
  engine::Callback moved = std::move(large);
  small();
  copy();
  moved();
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(*shared, 2);
  EXPECT_FALSE(large);  // NOLINT: moved from, and empty
  EXPECT_EQ(shared.use_count(), 3);  // here, in small and in copy
  small.Reset();
  copy = nullptr;
  EXPECT_EQ(shared.use_count(), 1) << "an emptied callback lets go of what it captured";
  // An empty std::function or function pointer makes an empty callback.
  EXPECT_FALSE(engine::Callback(std::function<void()>()));
  void (*none)() = nullptr;
  EXPECT_FALSE(engine::Callback(none));
  copy = moved;
  copy();
  EXPECT_EQ(calls, 4);
}

TEST(RingQueueTest, KeepsFirstInFirstOutThroughWrapsAndGrowth) {
  engine::RingQueue<std::string> queue;
  std::vector<std::string> out;
  int next = 0;
  // Take two for every three added, so the ring wraps and grows more than once.
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 3; ++i) queue.emplace_back(std::to_string(next++));
    for (int i = 0; i < 2; ++i) {
      out.push_back(queue.front());
      queue.pop_front();
    }
  }
  while (!queue.empty()) {
    out.push_back(queue.front());
    queue.pop_front();
  }
  ASSERT_EQ(out.size(), 120u);
  for (int i = 0; i < 120; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], std::to_string(i));
}

TEST(MaterialPropertyTest, OneIdPerNameAndNamesStillWork) {
  const engine::MaterialProperty glow("_GlowForTest");
  EXPECT_EQ(engine::MaterialProperty("_GlowForTest"), glow);
  EXPECT_EQ(glow.Name(), "_GlowForTest");
  EXPECT_FALSE(engine::MaterialProperty::Find("_NeverNamedForTest").has_value())
      << "looking a name up makes no property";
  engine::Material m;
  m.SetFloat(glow, 0.5f);
  EXPECT_FLOAT_EQ(m.GetFloat("_GlowForTest"), 0.5f);
  m.SetFloat("_GlowForTest", 0.25f);
  EXPECT_FLOAT_EQ(m.GetFloat(glow), 0.25f);
  EXPECT_TRUE(m.HasFloat(glow));
  EXPECT_FALSE(m.HasFloat("_NeverNamedForTest"));
  EXPECT_FLOAT_EQ(m.GetFloat("_NeverNamedForTest"), 0.0f);
}

// Paths end and give their storage to the next: a short path after a long
// one, and a long one after that, each go exactly where they should.
TEST(TweenStorageTest, PathsInReusedStorageFollowTheirOwnPoints) {
  engine::Engine engine;
  engine::TweenManager& tweens = engine::TweenManager::Of(engine);
  auto& o = engine.CreateObject("weapon");
  const std::vector<std::vector<engine::Vector3>> paths = {
      {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}},
      {{0, 0, 0}, {0, 2, 0}, {0, 4, 0}},
      {{5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}, {9, 0, 0}, {10, 0, 0}},
  };
  for (const auto& points : paths) {
    o.transform().SetPosition(points.front());
    engine::Vector3 middle;
    tweens.FollowPath(o, points, 1.0f).SetEase(engine::Ease::Linear);
    engine.RunFrames(32, 1.0 / 64.0);
    middle = o.transform().Position();
    engine.RunFrames(33, 1.0 / 64.0);
    EXPECT_EQ(o.transform().Position(), points.back());
    if (points.size() == 3) {
      EXPECT_NEAR(middle.y, 2.0f, 0.05f);
    }
    if (points.size() == 6) {
      EXPECT_NEAR(middle.x, 7.5f, 0.05f);
    }
  }
}

// Routines of different sizes start and end in turn on frames from the pool;
// each runs as it should whatever frame it gets.
class Counter : public engine::Component {
 public:
  int total = 0;
  engine::Routine Small() {
    co_await engine::NextFrame();
    ++total;
  }
  engine::Routine Large() {
    std::array<int, 300> many{};
    many[299] = 2;
    co_await engine::NextFrame();
    total += many[299];
  }
};

TEST(RoutineFramePoolTest, RoutinesOnReusedFramesRunAsTheyShould) {
  engine::Engine engine;
  auto counter = engine.CreateObject("counter").AddComponent<Counter>();
  for (int i = 0; i < 50; ++i) {
    counter->StartRoutine(counter->Small());
    counter->StartRoutine(counter->Large());
    engine.Step(1.0 / 60.0);
  }
  engine.Step(1.0 / 60.0);
  EXPECT_EQ(counter->total, 150);
}

}  // namespace
