// Dragging gears with the pointer on the real level: picking up, following the
// pointer, landing, merging, the trash, going back, and weapon gears small and big.

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "Concretes/AudioManager.hpp"
#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/render.hpp"
#include "support/board_fixture.hpp"

namespace {

using testing_support::BoardFixture;

engine::ParticleEffect* Effect(const GearBase& gear, const std::string& name) {
  for (engine::Transform* child : gear.transform().Children())
    if (child->sceneObject().Name() == name) return child->sceneObject().GetComponent<engine::ParticleEffect>().Get();
  return nullptr;
}

// The tilt of the seat the gear's turning body was last given: the Euler angles
// (tilt, 90, 270); -1 for none of the four. The tilt turns the body about its own
// axle, so that the teeth of neighbours mesh; read it before the chain turns it.
float BodyTilt(const GearBase& gear) {
  const engine::Quaternion q = gear.GearTransform()->LocalRotation();
  for (float tilt : {0.0f, 13.0f, 22.5f, 26.0f})
    if (std::abs(glm::dot(q, engine::math::Euler({tilt, 90.0f, 270.0f}))) > 1.0f - 1e-6f) return tilt;
  return -1.0f;
}

struct MergeCase {
  const char* name;
  int32_t dragged;
  int32_t target;
  bool targetStatic;
  bool merges;
};

class GearMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(GearMergeTest, ADropOnAGearMergesOnlyEqualMergeableValuesBelowTen) {
  const MergeCase& c = GetParam();
  BoardFixture f(1);
  Gear& dragged = f.PlaceGear(25, c.dragged);
  Gear& target = f.PlaceGear(27, c.target);
  if (c.targetStatic) {
    target.SetMovable(false);
    target.SetMergeble(false);
  }
  engine::Ref<Gear> draggedRef(&dragged);
  const engine::Vector3 home = dragged.transform().Position();
  f.Drag("cell:25", "cell:27");
  f.Step(1);  // the absorbed gear goes at the end of the frame
  if (c.merges) {
    EXPECT_FALSE(draggedRef);
    EXPECT_TRUE(f.Cell(25).IsEmpty());
    EXPECT_EQ(target.GearValue(), c.target + 1);
    EXPECT_EQ(target.GearValueText()->text, std::to_string(c.target + 1));
    EXPECT_EQ(&target.MeshRendererOf()->SharedMaterial(),
              f.Board().GearMaterials()[static_cast<size_t>(c.target)].get());
    EXPECT_TRUE(Effect(target, "Merge VFX")->IsPlaying());
  } else {
    // Nearer to the other gear than to any free cell: back where it was picked up.
    ASSERT_TRUE(draggedRef);
    EXPECT_EQ(f.GearAt(25), &dragged);
    EXPECT_EQ(dragged.GearValue(), c.dragged);
    EXPECT_EQ(target.GearValue(), c.target);
    EXPECT_FALSE(dragged.IsMoving());
    EXPECT_NEAR(glm::distance(dragged.transform().Position(), home), 0.0f, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, GearMergeTest,
                         ::testing::Values(MergeCase{"Equal", 2, 2, false, true}, MergeCase{"Nines", 9, 9, false, true},
                                           MergeCase{"Different", 2, 3, false, false},
                                           MergeCase{"Tens", 10, 10, false, false},
                                           MergeCase{"OntoStatic", 3, 3, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GearDrag, AGearFollowsThePointerHeldUpAndLandsInTheCellItIsLetGoOver) {
  BoardFixture f(1);
  Gear& gear = f.PlaceGear(20, 2);
  engine::Pointer& pointer = engine::Pointer::Of(f.Engine());
  const engine::Vector2 start = f.ScreenPoint("cell:20", true);
  const engine::Vector2 over = f.ScreenPoint("cell:22", false);
  pointer.SetState(start, true);
  f.Step(1);
  EXPECT_TRUE(gear.IsMoving());
  pointer.SetState(over, true);
  f.Step(1);
  // Held up in front of the board, under the pointer.
  const engine::Vector3 held = gear.transform().Position();
  EXPECT_FLOAT_EQ(held.z, -3.0f);
  const engine::Vector3 onScreen = engine::Camera::Main()->WorldToScreenPoint(held);
  EXPECT_NEAR(onScreen.x, over.x, 0.5f);
  EXPECT_NEAR(onScreen.y, over.y, 0.5f);
  pointer.SetState(over, false);
  f.Step(1);
  EXPECT_FALSE(gear.IsMoving());
  EXPECT_TRUE(f.Cell(20).IsEmpty());
  EXPECT_EQ(f.GearAt(22), &gear);
  EXPECT_EQ(gear.ParentSlot(), &f.Cell(22));
  EXPECT_EQ(gear.transform().Parent(), &f.Cell(22).transform());
  EXPECT_EQ(gear.transform().LocalPosition(), (engine::Vector3{0, 0, -0.5f}));
  EXPECT_EQ(gear.transform().LocalScale(), engine::Vector3(1.0f));
  EXPECT_TRUE(Effect(gear, "Hit VFX")->IsPlaying());
}

TEST(GearDrag, ASeatedGearTiltsByTheParityOfItsCellAndABottomSlotMakesItLarger) {
  BoardFixture f(1);
  Gear& gear = f.PlaceGear(f.Bottom(0), 1);
  EXPECT_EQ(BodyTilt(gear), 0.0f);
  // Cell 25 is row 4, column 1: odd. Cell 26 is even. Neither touches the chain.
  f.Drag("bottom:0", "cell:25");
  ASSERT_EQ(f.GearAt(25), &gear);
  EXPECT_EQ(BodyTilt(gear), 22.5f);
  EXPECT_EQ(gear.transform().LocalScale(), engine::Vector3(1.0f));
  f.Drag("cell:25", "cell:26");
  ASSERT_EQ(f.GearAt(26), &gear);
  EXPECT_EQ(BodyTilt(gear), 0.0f);
  f.Drag("cell:26", "bottom:3");
  ASSERT_EQ(f.Bottom(3).ChildGear(), &gear);
  EXPECT_EQ(gear.transform().LocalScale(), engine::Vector3(1.3f));
  EXPECT_EQ(BodyTilt(gear), 0.0f);
  // Dropped back on its own slot: seated there again, with the landing effect.
  f.Step(60);
  f.Drag("bottom:3", "bottom:3");
  EXPECT_EQ(f.Bottom(3).ChildGear(), &gear);
  EXPECT_TRUE(Effect(gear, "Hit VFX")->IsPlaying());
}

TEST(GearDrag, TheMergePulseGrowsByAFifthAndComesBackInFourTenths) {
  BoardFixture f(1);
  f.PlaceGear(25, 4);
  Gear& target = f.PlaceGear(27, 4);
  f.Drag("cell:25", "cell:27");
  float largest = 0;
  int framesToLargest = 0;
  for (int frame = 1; frame <= 30; ++frame) {
    f.Step(1);
    const float s = target.transform().LocalScale().x;
    if (s > largest) {
      largest = s;
      framesToLargest = frame;
    }
  }
  EXPECT_NEAR(largest, 1.2f, 1e-3f);
  EXPECT_NEAR(framesToLargest, 12, 1);
  EXPECT_NEAR(target.transform().LocalScale().x, 1.0f, 1e-4f);
}

TEST(GearDrag, AMergePulseCutShortLeavesTheScaleOfWhereTheGearEndsUp) {
  // Picked up mid-pulse and dropped in the bottom row: the bottom row's scale.
  {
    BoardFixture f(1);
    f.PlaceGear(25, 4);
    Gear& target = f.PlaceGear(27, 4);
    f.Drag("cell:25", "cell:27");
    f.Step(3);
    f.Drag("cell:27", "bottom:2", 6);
    ASSERT_EQ(f.Bottom(2).ChildGear(), &target);
    f.StepSeconds(0.6);
    EXPECT_NEAR(target.transform().LocalScale().x, 1.3f, 1e-4f);
  }
  // A second merge mid-pulse: back to the gear's own scale, not to the pulse's.
  {
    BoardFixture f(1);
    f.PlaceGear(25, 4);
    f.PlaceGear(26, 5);
    Gear& target = f.PlaceGear(27, 4);
    f.Drag("cell:25", "cell:27");
    f.Step(3);
    f.Drag("cell:26", "cell:27", 3);
    ASSERT_EQ(target.GearValue(), 6);
    f.StepSeconds(0.6);
    EXPECT_NEAR(target.transform().LocalScale().x, 1.0f, 1e-4f);
  }
}

TEST(GearDrag, TheTrashTakesAGearOnceTheTutorialIsOver) {
  BoardFixture f(1);
  Gear& gear = f.PlaceGear(20, 3);
  engine::LogCapture log;
  f.Drag("cell:20", "trash");
  EXPECT_FALSE(gear.sceneObject().ActiveSelf());
  EXPECT_TRUE(f.Cell(20).IsEmpty());
  EXPECT_TRUE(log.Contains("Trash!"));
}

TEST(GearDrag, DuringTheTutorialTheTrashRefusesAndWeaponGearsStayPut) {
  BoardFixture f(1, /*tutorialFinished=*/false);
  Gear& gear = f.PlaceGear(f.Bottom(0), 1);
  // Not taken by the trash, and the nearest cell is not cell 13, the one place
  // the tutorial allows: back to the bottom row.
  f.Drag("bottom:0", "trash");
  EXPECT_TRUE(gear.sceneObject().ActiveSelf());
  EXPECT_EQ(f.Bottom(0).ChildGear(), &gear);
  f.Drag("bottom:0", "cell:13");
  EXPECT_EQ(f.GearAt(13), &gear);
  // Any other cell is no place: back to 13.
  f.Drag("cell:13", "cell:20");
  EXPECT_TRUE(f.Cell(20).IsEmpty());
  EXPECT_EQ(f.GearAt(13), &gear);
  // The axe can be neither picked up nor moved.
  GearBase* axe = f.GearAt(14);
  const engine::Vector3 before = axe->transform().Position();
  f.Drag("cell:14", "cell:20");
  EXPECT_EQ(f.GearAt(14), axe);
  EXPECT_FALSE(axe->IsMoving());
  EXPECT_EQ(axe->transform().Position(), before);
}

TEST(GearDrag, PressesOnNothingOnAStaticGearOrOnAnInitialGearDoNothing) {
  BoardFixture f(3);  // static gears of value 3 on cells 5 and 30
  GearBase* fixed = f.GearAt(5);
  ASSERT_NE(fixed, nullptr);
  const engine::Vector3 fixedAt = fixed->transform().Position();
  f.DragPoints(f.ScreenPoint("cell:5", true), f.ScreenPoint("cell:10", false));
  EXPECT_EQ(f.GearAt(5), fixed);
  EXPECT_TRUE(f.Cell(10).IsEmpty());
  EXPECT_EQ(fixed->transform().Position(), fixedAt);

  // The initial gear's cell and an empty cell have no gear to pick up.
  const auto before = f.SeatedGears();
  f.DragPoints(f.ScreenOf(f.Cell(15).transform().Position()), f.ScreenPoint("cell:22", false));
  f.DragPoints(f.ScreenPoint("cell:21", false), f.ScreenPoint("cell:22", false));
  EXPECT_EQ(f.SeatedGears(), before);
  EXPECT_TRUE(f.Cell(22).IsEmpty());
}

TEST(GearDrag, AGearThatCannotBeMovedAnyMoreWhenLetGoGoesBackInsteadOfHangingInTheAir) {
  BoardFixture f(1);
  Gear& gear = f.PlaceGear(25, 2);
  const engine::Vector3 home = gear.transform().Position();
  engine::Pointer& pointer = engine::Pointer::Of(f.Engine());
  pointer.SetState(f.ScreenPoint("cell:25", true), true);
  f.Step(1);
  pointer.SetState(f.ScreenPoint("cell:28", false), true);
  f.Step(1);
  ASSERT_TRUE(gear.IsMoving());
  gear.SetMovable(false);  // as a store offer does once the player cannot pay for it
  pointer.SetState(f.ScreenPoint("cell:28", false), false);
  f.Step(1);
  EXPECT_FALSE(gear.IsMoving());
  EXPECT_EQ(f.GearAt(25), &gear);
  EXPECT_TRUE(f.Cell(28).IsEmpty());
  EXPECT_NEAR(glm::distance(gear.transform().Position(), home), 0.0f, 1e-4f);
}

// A refused drop is not silent: the gear goes back, plays the soft cue and its
// drawn wheel rattles about the axle for a moment, then rests exactly as it was;
// the gear itself (and the teeth that turn its neighbours) never moves.
TEST(GearDrag, ARefusedDropGoesBackWithASoftCueAndAShortShake) {
  BoardFixture f(1);
  Gear& dragged = f.PlaceGear(25, 2);
  f.PlaceGear(27, 3);
  f.Step(1);  // the wheel takes its cell's phase
  engine::Transform& wheel = dragged.MeshRendererOf()->transform();
  const engine::Quaternion rest = wheel.LocalRotation();
  const engine::Quaternion gearRest = dragged.transform().LocalRotation();
  engine::AudioSource& cue = *AudioManager::Instance()->_refusedDropSound;
  const uint64_t before = cue.PlayCount();
  f.Drag("cell:25", "cell:27");
  EXPECT_EQ(cue.PlayCount(), before + 1);
  EXPECT_EQ(f.GearAt(25), &dragged);
  f.Step(4);
  EXPECT_LT(std::abs(glm::dot(wheel.LocalRotation(), rest)), 1.0f - 1e-5f) << "rattling";
  EXPECT_GT(std::abs(glm::dot(dragged.transform().LocalRotation(), gearRest)), 1.0f - 1e-6f);
  f.Step(40);
  EXPECT_GT(std::abs(glm::dot(wheel.LocalRotation(), rest)), 1.0f - 1e-6f) << "at rest again";

  // A drop that lands plays no cue.
  f.Drag("cell:25", "cell:20");
  EXPECT_EQ(f.GearAt(20), &dragged);
  EXPECT_EQ(cue.PlayCount(), before + 1);
}

TEST(GearDrag, ADropOutOfReachOfEverySlotReturnsTheGear) {
  BoardFixture f(1);
  Gear& gear = f.PlaceGear(20, 2);
  const engine::Vector3 home = gear.transform().Position();
  // High above the top of the screen, beyond the window.
  f.DragTo("cell:20", {270.0f, -600.0f});
  EXPECT_EQ(f.GearAt(20), &gear);
  EXPECT_EQ(gear.transform().Parent(), &f.Cell(20).transform());
  EXPECT_NEAR(glm::distance(gear.transform().Position(), home), 0.0f, 1e-4f);
}

TEST(GearDrag, ASmallWeaponGearMovesOnTheGridButNotIntoTheBottomRow) {
  BoardFixture f(1);
  auto* axe = static_cast<WeaponGear*>(f.GearAt(14));
  f.Drag("cell:14", "cell:20");
  EXPECT_EQ(f.GearAt(20), axe);
  EXPECT_TRUE(f.Cell(14).IsEmpty());
  EXPECT_EQ(axe->transform().LocalScale(), engine::Vector3(1.0f));
  // Over the bottom row with the last grid row full: the nearest gear is nearer
  // than any free cell, so it goes back.
  for (int cell = 30; cell < 36; ++cell) f.PlaceGear(cell, 1);
  f.Drag("cell:20", "bottom:2");
  EXPECT_EQ(f.GearAt(20), axe);
  for (Slot* slot : f.Board().BottomSlots()) EXPECT_TRUE(slot->IsEmpty());
  // Weapon gears never merge, not even two of one kind.
  WeaponGear& sword = f.PlaceWeaponGear(22, WeaponType::Sword);
  WeaponGear& sword2 = f.PlaceWeaponGear(23, WeaponType::Sword);
  f.Drag("cell:22", "cell:23");
  f.Step(1);
  EXPECT_EQ(f.GearAt(22), &sword);
  EXPECT_EQ(f.GearAt(23), &sword2);
}

TEST(GearDrag, ABigWeaponGearMovesAsABlockHangsUnderItsBottomRightCellAndLeavesAllFourToTheTrash) {
  BoardFixture f(1);
  WeaponGear& big = f.PlaceBigWeaponGear(0, WeaponType::Hammer);
  // One cell to the right: the block 1, 2, 7, 8.
  f.Drag("cell:0", "cell:1");
  for (int cell : {0, 6}) EXPECT_TRUE(f.Cell(cell).IsEmpty()) << cell;
  for (int cell : {1, 2, 7, 8}) EXPECT_EQ(f.GearAt(cell), &big) << cell;
  EXPECT_EQ(big.ParentSlot(), &f.Cell(8));
  EXPECT_EQ(big.transform().Parent(), &f.Cell(8).transform());
  EXPECT_EQ(big.transform().LocalScale(), engine::Vector3(2.0f));
  EXPECT_EQ(big.transform().LocalPosition(), (engine::Vector3{-0.5f, 0.5f, -0.65f}));
  EXPECT_EQ(big.Slots().size(), 4u);
  // Top-left cell 1 is odd: the big gear's odd tilt.
  EXPECT_EQ(BodyTilt(big), 26.0f);

  // Let go where the nearest free cells do not make a block: back.
  f.Drag("cell:1", "cell:33");
  for (int cell : {1, 2, 7, 8}) EXPECT_EQ(f.GearAt(cell), &big) << cell;

  f.Drag("cell:1", "trash");
  EXPECT_FALSE(big.sceneObject().ActiveSelf());
  for (int cell : {1, 2, 7, 8}) EXPECT_TRUE(f.Cell(cell).IsEmpty()) << cell;
  EXPECT_TRUE(big.Slots().empty());
}

}  // namespace
