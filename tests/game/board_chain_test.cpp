// The rotation chain on the real board: the initial gear's spin, the teeth that
// turn neighbouring gears one step at a time, the weapon gears that fill on each
// step, and the waves that stop and start it all.

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <stdexcept>
#include <vector>

#include "engine/ui.hpp"
#include "support/board_fixture.hpp"

namespace {

using testing_support::BoardFixture;

GearRotater& RotaterOf(GearBase& gear) { return *gear.GetComponent<GearRotater>(); }

GearRotater& InitialRotater(BoardFixture& f) {
  for (const auto& rotater : f.Engine().FindObjectsOfType<GearRotater>())
    if (rotater->IsInitialGear()) return *rotater;
  throw std::runtime_error("no initial gear");
}

// The angle in degrees, signed, of the turn from `from` to `to` about the axis `axis`.
float TurnAbout(const engine::Quaternion& from, const engine::Quaternion& to, const engine::Vector3& axis) {
  const engine::Quaternion delta = glm::inverse(from) * to;
  const float angle = glm::degrees(glm::angle(delta));
  const float sign = glm::dot(glm::axis(delta), axis) >= 0 ? 1.0f : -1.0f;
  return angle > 180.0f ? sign * (angle - 360.0f) : sign * angle;
}

TEST(BoardChain, TwoGearsBesideTheInitialGearDriveTheAxeAtTheFormulasRateAndAGapStopsIt) {
  BoardFixture f(1);
  f.PlaceGear(16, 2);
  f.PlaceGear(17, 3);
  auto& axe = *static_cast<WeaponGear*>(f.GearAt(14));
  f.Step(10);
  ASSERT_EQ(f.Board().ActiveGearCount(), 6);  // the axe's type, 2 and 3
  const uint32_t steps0 = axe.FillStepCount();
  const uint32_t throws0 = axe.ThrowRequestCount();
  const uint32_t far0 = RotaterOf(*f.GearAt(17)).StepCount();
  f.StepSeconds(10);
  // Half a turn a second and eight teeth: a tooth every quarter second, and a
  // turned gear takes 0.4 s before it can be turned again, so every other tooth.
  const uint32_t steps = axe.FillStepCount() - steps0;
  EXPECT_NEAR(steps, 20, 1);
  EXPECT_NEAR(RotaterOf(*f.GearAt(17)).StepCount() - far0, 20, 1);
  EXPECT_FLOAT_EQ(axe.LastFillIncrement(), 0.25f * 6);
  // Every step adds 1.5: over the steps, whole throws and a carried half at most
  // (the last step's sequence may still be filling).
  const double thrown = axe.ThrowRequestCount() - throws0;
  EXPECT_GE(thrown, std::floor(1.5 * steps) - 2);
  EXPECT_LE(thrown, std::floor(1.5 * steps));

  // The axe at the end of a chain: 15 -> 16 -> 17.
  f.Drag("cell:17", "bottom:0");
  f.Drag("cell:14", "cell:17");
  ASSERT_EQ(f.GearAt(17), &axe);
  f.Step(30);
  const uint32_t chained = axe.FillStepCount();
  f.StepSeconds(5);
  EXPECT_NEAR(axe.FillStepCount() - chained, 10, 1);

  // A gap in the chain: nothing reaches the axe any more, and it no longer counts.
  f.Drag("cell:16", "bottom:1");
  f.Step(30);
  EXPECT_EQ(f.Board().ActiveGearCount(), 0);
  const uint32_t cut = axe.FillStepCount();
  const uint32_t cutThrows = axe.ThrowRequestCount();
  f.StepSeconds(5);
  EXPECT_EQ(axe.FillStepCount(), cut);
  EXPECT_EQ(axe.ThrowRequestCount(), cutThrows);
}

TEST(BoardChain, MeshingGearsTurnEighthTurnsInOppositeDirections) {
  BoardFixture f(1);
  Gear& near = f.PlaceGear(16, 1);
  Gear& far = f.PlaceGear(17, 1);
  struct Watch {
    Gear& gear;
    engine::Quaternion before;
    int framesSinceFirstStep = -1;
    float turned = 0;
  };
  Watch watches[] = {{near, near.GearTransform()->LocalRotation()}, {far, far.GearTransform()->LocalRotation()}};
  for (int frame = 0; frame < 180; ++frame) {
    f.Step(1);
    for (Watch& w : watches) {
      if (w.framesSinceFirstStep < 0 && RotaterOf(w.gear).StepCount() == 1) w.framesSinceFirstStep = 0;
      else if (w.framesSinceFirstStep >= 0) ++w.framesSinceFirstStep;
      // A step lasts a quarter second, and no second one starts before 0.4 s.
      if (w.framesSinceFirstStep == 18)
        w.turned = TurnAbout(w.before, w.gear.GearTransform()->LocalRotation(), {0, 1, 0});
    }
  }
  // Each about its own axle, its body's local y: pushed by the initial gear, -45;
  // pushed by that one, +45.
  EXPECT_NEAR(watches[0].turned, -45.0f, 0.5f);
  EXPECT_NEAR(watches[1].turned, 45.0f, 0.5f);
}

TEST(BoardChain, AGearHeldByThePointerIsNotTurned) {
  BoardFixture f(1);
  Gear& gear = f.PlaceGear(16, 1);
  engine::Pointer& pointer = engine::Pointer::Of(f.Engine());
  pointer.SetState(f.ScreenPoint("cell:16", true), true);
  f.Step(1);  // the contacts of this frame came before the press
  const uint32_t pressed = RotaterOf(gear).StepCount();
  // Held, but kept on its cell after every frame, under the initial gear's teeth.
  for (int frame = 0; frame < 120; ++frame) {
    ASSERT_TRUE(gear.IsMoving());
    gear.transform().SetLocalPosition({0, 0, -0.5f});
    f.Step(1);
  }
  EXPECT_EQ(RotaterOf(gear).StepCount(), pressed);
  pointer.SetState(f.ScreenPoint("cell:16", false), false);
  f.Step(1);
  ASSERT_EQ(f.GearAt(16), &gear);
  f.StepSeconds(1);
  EXPECT_GE(RotaterOf(gear).StepCount(), 1u);
}

TEST(BoardChain, TheWaveEndStopsTheChainAndTheNextWaveStartsIt) {
  BoardFixture f(1);
  Gear& gear = f.PlaceGear(16, 1);
  GearRotater& initial = InitialRotater(f);
  f.StepSeconds(1);
  BoardFixture::StopChain();
  f.StepSeconds(0.5);  // a step under way runs to its end
  EXPECT_FALSE(GearRotater::CanRotate());
  EXPECT_EQ(initial.transform().LocalRotation(), engine::math::Identity());
  const uint32_t stopped = RotaterOf(gear).StepCount();
  f.StepSeconds(3);
  EXPECT_EQ(RotaterOf(gear).StepCount(), stopped);
  EXPECT_EQ(initial.transform().LocalRotation(), engine::math::Identity());

  GameManager::PlayerDieAction.Raise();
  EXPECT_FALSE(GearRotater::CanRotate());

  BoardFixture::StartChain();
  f.StepSeconds(2);
  EXPECT_TRUE(GearRotater::CanRotate());
  EXPECT_GE(RotaterOf(gear).StepCount(), stopped + 3);
}

TEST(BoardChain, ASpeedUpShortensTheHalfTurnOfASpinStartedWithinThirteenSeconds) {
  struct Case {
    double secondsBeforeStart;
    float degreesIn03s;  // the initial gear's turn over 0.3 s of the new spin
  };
  for (const Case& c : {Case{2.0, 90.0f}, Case{14.0, 54.0f}}) {
    SCOPED_TRACE(c.secondsBeforeStart);
    BoardFixture f(1);
    GearRotater& initial = InitialRotater(f);
    GameManager::GearSpeedUpAction.Raise();
    EXPECT_FLOAT_EQ(initial.InitialGearRotateSpeed(), 0.6f);
    f.StepSeconds(c.secondsBeforeStart);
    BoardFixture::StopChain();
    BoardFixture::StartChain();
    f.StepSeconds(0.3);
    const float turned = -TurnAbout(engine::math::Identity(), initial.transform().LocalRotation(), {0, 0, 1});
    EXPECT_NEAR(turned, c.degreesIn03s, 7.0f);
  }
}

struct FillCase {
  const char* name;
  int32_t plainValue;  // a plain gear beside the initial gear, with the axe's 1
  int32_t gearEffect;
  std::vector<int> throwsPerStep;
  std::vector<float> carryPerStep;
};

class WeaponFillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(WeaponFillTest, EachStepAddsAQuarterOfTheCountTimesTheEffectAndThrowsEveryWholeUnit) {
  const FillCase& c = GetParam();
  BoardFixture f(1);
  BoardFixture::StopChain();  // only the steps below
  f.Step(30);
  if (c.plainValue > 0) f.PlaceGear(16, c.plainValue);
  f.Level().Game().IncreaseGearEffect(c.gearEffect);
  auto& axe = *static_cast<WeaponGear*>(f.GearAt(14));
  const uint32_t throws0 = axe.ThrowRequestCount();
  uint32_t thrown = throws0;
  for (size_t step = 0; step < c.throwsPerStep.size(); ++step) {
    SCOPED_TRACE(step);
    axe.FillWeaponImage();
    std::vector<uint64_t> throwFrames;
    for (int frame = 0; frame < 60; ++frame) {
      f.Step(1);
      if (axe.ThrowRequestCount() != thrown) throwFrames.push_back(f.Engine().time().FrameCount());
      thrown = axe.ThrowRequestCount();
    }
    EXPECT_EQ(static_cast<int>(throwFrames.size()), c.throwsPerStep[step]);
    for (size_t i = 1; i < throwFrames.size(); ++i) EXPECT_NEAR(throwFrames[i] - throwFrames[i - 1], 6, 1);
    EXPECT_NEAR(axe.CurrentFillAmount(), c.carryPerStep[step], 1e-5f);
    EXPECT_NEAR(axe.WeaponImage()->FillAmount(), c.carryPerStep[step], 1e-5f);
  }
  // However close together the throws came, each pulse of the weapon picture
  // has ended at the picture's own scale.
  for (engine::Transform* child : axe.transform().Children())
    if (child->sceneObject().Name() == "Weapon Sprite") {
      EXPECT_NEAR(child->LocalScale().x, 1.0f, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WeaponFillTest,
    ::testing::Values(FillCase{"CountThree", 2, 0, {0, 1, 1, 1}, {0.75f, 0.5f, 0.25f, 0.0f}},
                      FillCase{"CountTenWithAnEffectOfOne", 9, 1, {5, 5}, {0.0f, 0.0f}},
                      FillCase{"CountOneWithAnEffectOfTwo", 0, 2, {0, 1, 1}, {0.75f, 0.5f, 0.25f}}),
    [](const auto& info) { return std::string(info.param.name); });

// Steps closer together than the picture's tweens last (a quick chain, the
// speed-up) carry the same fill as steps far apart: two steps of 5.5 make 11 throws.
TEST(BoardChain, TheCarriedFillDoesNotWaitForThePictureWhateverThePaceOfTheSteps) {
  for (const int framesBetweenSteps : {60, 30, 18, 1}) {
    SCOPED_TRACE(framesBetweenSteps);
    BoardFixture f(1);
    BoardFixture::StopChain();
    f.Step(30);
    f.PlaceGear(16, 10);  // a count of 11 with the axe
    f.Level().Game().IncreaseGearEffect(1);
    auto& axe = *static_cast<WeaponGear*>(f.GearAt(14));
    const uint32_t throws0 = axe.ThrowRequestCount();
    axe.FillWeaponImage();
    EXPECT_NEAR(axe.CurrentFillAmount(), 0.5f, 1e-5f);
    f.Step(framesBetweenSteps);
    axe.FillWeaponImage();
    EXPECT_NEAR(axe.CurrentFillAmount(), 0.0f, 1e-5f);
    f.StepSeconds(2.0);
    EXPECT_EQ(axe.ThrowRequestCount() - throws0, 11u);
    EXPECT_NEAR(axe.CurrentFillAmount(), 0.0f, 1e-5f);
  }
}

TEST(BoardChain, AThrowPulsesTheWeaponPictureByAFifthAndBack) {
  BoardFixture f(1);
  BoardFixture::StopChain();
  f.Step(2);
  auto& axe = *static_cast<WeaponGear*>(f.GearAt(14));
  engine::Transform* picture = nullptr;
  for (engine::Transform* child : axe.transform().Children())
    if (child->sceneObject().Name() == "Weapon Sprite") picture = child;
  ASSERT_NE(picture, nullptr);
  const float base = picture->LocalScale().x;
  axe.ScaleWeaponSprite();
  float largest = 0;
  int framesToLargest = 0;
  for (int frame = 1; frame <= 30; ++frame) {
    f.Step(1);
    if (picture->LocalScale().x > largest) {
      largest = picture->LocalScale().x;
      framesToLargest = frame;
    }
  }
  EXPECT_NEAR(largest, base * 1.2f, 2e-3f);
  EXPECT_NEAR(framesToLargest, 7, 1);  // 0.12 s out, 0.12 s back
  EXPECT_NEAR(picture->LocalScale().x, base, 1e-4f);
}

TEST(BoardChain, AWeaponGearThatTouchesNoTurningGearNeverFills) {
  BoardFixture f(1);
  f.Drag("cell:14", "cell:22");
  auto& axe = *static_cast<WeaponGear*>(f.GearAt(22));
  f.Step(10);
  EXPECT_EQ(f.Board().ActiveGearCount(), 0);
  const uint32_t steps = axe.FillStepCount();
  f.StepSeconds(4);
  EXPECT_EQ(axe.FillStepCount(), steps);
  EXPECT_EQ(RotaterOf(axe).StepCount(), steps);
}

}  // namespace
