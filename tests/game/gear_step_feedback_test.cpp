// What a step of the chain shows and sounds like: a spark at the contact on
// every step that reaches a gear and none on a gear that nothing turns, and a
// click per step that many gears stepping together share instead of stacking.

#include <gtest/gtest.h>

#include <vector>

#include "Concretes/AudioManager.hpp"
#include "level/templates/gear_step_spark.hpp"
#include "support/board_fixture.hpp"

namespace {

using testing_support::BoardFixture;

struct SparkWatch {
  content::GearStepSpark* spark;
  engine::SceneObject* picture;
  GearRotater* rotater;
};

SparkWatch Watch(GearBase& gear) {
  auto* spark = gear.GetComponent<content::GearStepSpark>().Get();
  engine::SceneObject* picture = nullptr;
  for (engine::Transform* child : gear.transform().Children())
    if (child->sceneObject().Name() == "Step Spark") picture = &child->sceneObject();
  return {spark, picture, gear.GetComponent<GearRotater>().Get()};
}

TEST(GearStepFeedback, AStepThatReachesAGearSparksAtTheContactAndAGearNothingTurnsNeverSparks) {
  BoardFixture f(1);
  GearBase& near = f.PlaceGear(16, 1);   // beside the driving gear on cell 15
  GearBase& lone = f.PlaceGear(0, 1);    // a corner, touching nothing that turns
  const SparkWatch chained = Watch(near), island = Watch(lone);
  ASSERT_NE(chained.spark, nullptr);
  ASSERT_NE(chained.picture, nullptr);
  ASSERT_NE(island.spark, nullptr);
  engine::Vector3 drive{};
  for (const auto& r : f.Engine().FindObjectsOfType<GearRotater>())
    if (r->IsInitialGear()) drive = r->transform().Position();

  int sparks = 0, litFrames = 0;
  uint32_t steps = chained.rotater->StepCount();
  for (int frame = 0; frame < 60 * 4; ++frame) {
    f.Step(1);
    if (chained.rotater->StepCount() != steps) {
      steps = chained.rotater->StepCount();
      ++sparks;
      // Shown at once, between the two gears, over their faces.
      ASSERT_TRUE(chained.picture->ActiveSelf());
      const engine::Vector3 at = chained.picture->transform().Position();
      const engine::Vector3 centre = near.transform().Position();
      EXPECT_NEAR(at.x, (centre.x + drive.x) * 0.5f, 0.05f);
      EXPECT_NEAR(at.y, (centre.y + drive.y) * 0.5f, 0.05f);
      EXPECT_LT(at.z, centre.z);
    }
    if (chained.spark->IsSparking()) ++litFrames;
    EXPECT_FALSE(island.spark->IsSparking());
    EXPECT_FALSE(island.picture->ActiveSelf());
  }
  EXPECT_GE(sparks, 7);  // about two steps a second
  // Each spark is brief: it is out well before the next step.
  EXPECT_LE(litFrames, sparks * static_cast<int>(content::GearStepSpark::kDuration * 60.0f + 1.5f));
  // Once a spark is over, its picture is put away.
  for (int frame = 0; frame < 30 && chained.spark->IsSparking(); ++frame) f.Step(1);
  ASSERT_FALSE(chained.spark->IsSparking());
  EXPECT_FALSE(chained.picture->ActiveSelf());
}

TEST(GearStepFeedback, GearsSteppingTogetherShareOneClickAndASingleStepClicksEveryTime) {
  BoardFixture f(1);
  AudioManager& audio = *AudioManager::Instance();
  engine::AudioSource& tick = *audio._gearTriggerSound;
  // A lone gear beside the drive: every step clicks.
  GearRotater& first = *f.PlaceGear(16, 1).GetComponent<GearRotater>();
  f.Step(10);
  uint64_t clicks = tick.PlayCount();
  uint32_t steps = first.StepCount();
  f.StepSeconds(3);
  EXPECT_GT(first.StepCount() - steps, 4u);
  EXPECT_EQ(tick.PlayCount() - clicks, first.StepCount() - steps);

  // A crowd around it steps in the same moments: clicks come no closer than the gap.
  for (int cell : {9, 21, 17, 10, 22, 23, 11}) f.PlaceGear(cell, 1);
  f.Step(10);
  std::vector<double> heardAt;
  uint64_t last = tick.PlayCount();
  uint32_t allSteps = 0;
  std::vector<GearRotater*> rotaters;
  for (const auto& r : f.Engine().FindObjectsOfType<GearRotater>())
    if (!r->IsInitialGear()) rotaters.push_back(r.Get());
  auto total = [&] {
    uint32_t sum = 0;
    for (GearRotater* r : rotaters) sum += r->StepCount();
    return sum;
  };
  const uint32_t before = total();
  for (int frame = 0; frame < 60 * 3; ++frame) {
    f.Step(1);
    if (tick.PlayCount() != last) {
      EXPECT_EQ(tick.PlayCount(), last + 1);  // never two in one frame
      last = tick.PlayCount();
      heardAt.push_back(f.Engine().time().UnscaledTime());
    }
  }
  allSteps = total() - before;
  ASSERT_GT(heardAt.size(), 3u);
  EXPECT_LT(heardAt.size(), allSteps);  // shared, not one per gear
  for (size_t i = 1; i < heardAt.size(); ++i) EXPECT_GE(heardAt[i] - heardAt[i - 1], 0.06 - 1e-6);
}

}  // namespace
