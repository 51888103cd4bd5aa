// Thrown weapons' flights on the real level scene: each real weapon flies,
// spins, arms and comes back to its pool frame for frame as a path tween, a
// spin tween and a wait would have moved it (the twin beside it is driven by
// exactly those), weapons due together arm earliest due first, and a weapon put
// away or destroyed mid-flight ends its flight quietly.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Concretes/GameManager.hpp"
#include "Concretes/WeaponController.hpp"
#include "Concretes/WeaponFlights.hpp"
#include "Concretes/WeaponPoolManager.hpp"
#include "engine/math.hpp"
#include "engine/physics2d.hpp"
#include "engine/routine.hpp"
#include "engine/tween.hpp"
#include "level/level_layout.hpp"
#include "support/level_fixture.hpp"

namespace {

using testing_support::LevelFixture;
namespace layout = content::level_layout;

// Runs `then` in the routine stage of the next frame, where the character's throws happen.
class NextFrameCall : public engine::Component {
 public:
  std::function<void()> then;
  engine::Routine Later() {
    co_await engine::NextFrame{};
    then();
  }
};

// The twin's arming: the wait the weapon's own routine used to make.
class ArmingWait : public engine::Component {
 public:
  uint64_t armedIn = 0;
  engine::Routine Wait(float seconds) {
    const engine::WaitSeconds wait(seconds);
    co_await wait;
    armedIn = engine().time().FrameCount();
  }
};

class WeaponFlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    level.StartAtLevel();
    level.Step(12);
    level.Spawner().StopAllRoutines();
    GameManager::WaveEndAction.Raise();  // the board stops: only the tests' own weapons fly
  }

  engine::Engine& Engine() { return level.Engine(); }
  WeaponPoolManager& Axes() { return *WeaponPoolManager::GetPoolManager(WeaponType::Axe); }
  // An axe from its pool, unrotated, at `at`, as a throw takes it.
  engine::Ref<WeaponController> TakeAxe(const engine::Vector3& at) {
    engine::Ref<WeaponController> axe = Axes().GetPool();
    axe->transform().SetPosition(at);
    axe->transform().SetLocalRotation(engine::math::Identity());
    return axe;
  }
  // Far above the ground, where no enemy is.
  static engine::Vector3 Sky(float x) { return {x, layout::kGroundY + 6.0f, 0.0f}; }

  LevelFixture level{11};
};

TEST_F(WeaponFlightTest, AFlightMovesSpinsArmsAndEndsAsItsTweensAndWaitDid) {
  struct Case {
    const char* name;
    float seconds;
    bool fromRoutineStage;  // as a throw, or between frames
    float laterTimeScale;   // from the 20th frame on
  } cases[] = {
      {"a throw", 0.62f, true, 1.0f},
      {"begun between frames", 0.62f, false, 1.0f},
      {"ending right on a frame", 0.5f, true, 1.0f},
      {"no time at all", 0.0f, true, 1.0f},
      {"slowed down mid-flight", 0.7f, true, 0.5f},
      {"long enough for spins to wrap", 2.3f, true, 1.0f},
  };
  const engine::Vector3 spin{0.0f, 0.0f, -180.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::Vector3 points[] = {Sky(-2.0f), Sky(0.5f) + engine::Vector3(0, 1.2f, 0.3f), Sky(3.0f)};
    engine::Ref<WeaponController> axe = TakeAxe(points[0]);
    engine::SceneObject& twin = Engine().CreateObject("twin");
    twin.transform().SetPosition(points[0]);
    auto& caller = *twin.AddComponent<NextFrameCall>();
    auto& arming = *twin.AddComponent<ArmingWait>();
    engine::TweenManager& tweens = engine::TweenManager::Of(Engine());
    bool twinBack = false;
    engine::Tween twinSpin;
    bool launched = false;
    caller.then = [&] {
      launched = true;
      WeaponFlights::Of(Engine()).Launch(*axe, Axes(), points, c.seconds, 10);
      axe->RotateWeapon();
      axe->EnableCollider(c.seconds);
      tweens.FollowPath(twin, points, c.seconds, 10).SetEase(engine::Ease::Linear).OnComplete([&] {
        twinSpin.Kill();
        twinBack = true;
      });
      twinSpin = tweens.LocalRotateTo(twin, spin, WeaponController::kRotateDuration)
                     .SetEase(engine::Ease::Linear)
                     .SetLoops(-1, engine::LoopType::Incremental);
      arming.StartRoutine(arming.Wait(c.seconds * 0.5f));
    };
    if (c.fromRoutineStage) caller.StartRoutine(caller.Later());
    else caller.then();

    uint64_t armedIn = 0;
    for (int frame = 0; frame < 200 && !(twinBack && arming.armedIn != 0); ++frame) {
      if (frame == 20) Engine().time().SetTimeScale(c.laterTimeScale);
      level.Step(1);
      if (!launched) continue;
      if (armedIn == 0 && axe->WeaponCollider()->Enabled()) armedIn = Engine().time().FrameCount();
      const bool back = !axe->sceneObject().ActiveSelf();
      ASSERT_EQ(back, twinBack) << "frame " << frame;
      EXPECT_LT(glm::distance(axe->transform().Position(), twin.transform().Position()), 1e-4f) << "frame " << frame;
      EXPECT_EQ(axe->IsSpinning(), twinSpin.IsAlive()) << "frame " << frame;
      if (!back) {
        const float alike = std::abs(glm::dot(axe->transform().LocalRotation(), twin.transform().LocalRotation()));
        EXPECT_GT(alike, 0.99999f) << "frame " << frame;
      }
    }
    Engine().time().SetTimeScale(1.0f);
    ASSERT_TRUE(twinBack);
    EXPECT_FALSE(axe->sceneObject().ActiveSelf());
    EXPECT_EQ(axe->transform().Parent(), &Axes().transform());
    if (arming.armedIn != 0 && c.seconds > 0.0f) {
      // Armed at half way, in the frame the wait ended (a weapon already home stays unarmed).
      EXPECT_EQ(armedIn, arming.armedIn);
    } else {
      EXPECT_EQ(armedIn, 0u) << "home before its arming was due";
    }
    EXPECT_FALSE(axe->WeaponCollider()->Enabled());
    EXPECT_EQ(WeaponFlights::Of(Engine()).Count(), 0u);
    Engine().Destroy(twin);
    level.Step(1);
  }
}

// The order colliders are enabled in is the order the physics answers and
// delivers touches in, so weapons armed in one frame keep the order their
// waits would have ended in: earliest due first, then the order asked.
TEST_F(WeaponFlightTest, WeaponsDueInOneFrameArmEarliestDueFirstThenInTheOrderAsked) {
  level.Step(1);
  const double now = Engine().time().Time();
  // All of them fall due within the 20th frame from now.
  const double frameEnd = now + 20.0 / 60.0;
  const float late = static_cast<float>(frameEnd - now - 0.001);
  const float middle = static_cast<float>(frameEnd - now - 0.002);
  const float early = static_cast<float>(frameEnd - now - 0.003);
  std::vector<engine::Ref<WeaponController>> asked;
  for (float seconds : {middle, late, early, middle}) {
    asked.push_back(TakeAxe(Sky(0.0f)));
    asked.back()->EnableCollider(seconds * 2.0f);
  }
  level.Step(19);
  for (const auto& axe : asked) ASSERT_FALSE(axe->WeaponCollider()->Enabled());
  level.Step(1);
  for (const auto& axe : asked) ASSERT_TRUE(axe->WeaponCollider()->Enabled());
  level.Step(1);
  std::vector<engine::Collider2D*> found;
  engine::PhysicsWorld2D::Of(Engine()).OverlapCircle({0.0f, layout::kGroundY + 6.0f}, 0.5f, found);
  const std::vector<engine::Collider2D*> expected = {asked[2]->WeaponCollider(), asked[0]->WeaponCollider(),
                                                     asked[3]->WeaponCollider(), asked[1]->WeaponCollider()};
  EXPECT_EQ(found, expected);
  for (const auto& axe : asked) Axes().SetPool(axe);
}

TEST_F(WeaponFlightTest, AWeaponPutAwayOrDestroyedMidFlightEndsItsFlightQuietly) {
  WeaponFlights& flights = WeaponFlights::Of(Engine());
  const engine::Vector3 points[] = {Sky(-2.0f), Sky(0.0f), Sky(2.0f)};
  // Put away before its arming was due: handed out again, it stays unarmed.
  engine::Ref<WeaponController> putAway = TakeAxe(points[0]);
  putAway->EnableCollider(0.6f);
  level.Step(5);
  Axes().SetPool(putAway);
  engine::Ref<WeaponController> again;
  while (again != putAway) {
    again = Axes().GetPool();
    if (again != putAway) Axes().SetPool(again);
  }
  level.Step(40);
  EXPECT_FALSE(putAway->WeaponCollider()->Enabled());
  Axes().SetPool(putAway);

  engine::Ref<WeaponController> destroyed = TakeAxe(points[0]);
  flights.Launch(*destroyed, Axes(), points, 0.8f, 10);
  destroyed->RotateWeapon();
  destroyed->EnableCollider(0.8f);
  engine::Ref<WeaponController> flying = TakeAxe(points[0]);
  flights.Launch(*flying, Axes(), points, 0.8f, 10);
  flying->RotateWeapon();
  level.Step(10);
  ASSERT_EQ(flights.Count(), 2u);
  Engine().Destroy(destroyed->sceneObject());
  level.Step(60);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(flights.Count(), 0u);
  EXPECT_FALSE(flying->sceneObject().ActiveSelf()) << "the other flight went on to its end";
  EXPECT_LT(glm::distance(flying->transform().Position(), points[2]), 1e-4f);
}

}  // namespace
