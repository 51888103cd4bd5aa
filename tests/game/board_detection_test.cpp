// The count of gears connected to the initial gear, and the weapon types among them.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "support/board_fixture.hpp"

namespace {

using testing_support::BoardFixture;

struct Placement {
  int cell;
  int32_t value = 0;                      // plain gears
  std::optional<WeaponType> weapon = {};  // weapon gears
  bool big = false;                       // `cell` is then the block's top-left
};

struct WalkCase {
  const char* name;
  int32_t level;
  std::vector<Placement> gears;
  int32_t count;
  std::set<WeaponType> types;
};

class DetectionWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(DetectionWalkTest, CountsTheGearsThatHangTogetherWithTheInitialGear) {
  const WalkCase& c = GetParam();
  BoardFixture f(c.level);
  for (const Placement& p : c.gears) {
    if (!p.weapon) f.PlaceGear(p.cell, p.value);
    else if (p.big) f.PlaceBigWeaponGear(p.cell, *p.weapon);
    else f.PlaceWeaponGear(p.cell, *p.weapon);
  }
  f.Board().StartWeaponGearCheck();
  EXPECT_EQ(f.Board().ActiveGearCount(), c.count);
  EXPECT_EQ(f.Board().ActiveWeaponTypes(), c.types);
}

const WeaponType kSword = WeaponType::Sword;
const WeaponType kHammer = WeaponType::Hammer;
constexpr auto kAxe = WeaponType::Axe;

INSTANTIATE_TEST_SUITE_P(
    Boards, DetectionWalkTest,
    ::testing::Values(
        WalkCase{"AsBuilt", 1, {}, 1, {kAxe}},
        WalkCase{"RightOfTheInitialGear", 1, {{16, 3}}, 4, {kAxe}},
        WalkCase{"BelowTheInitialGear", 1, {{21, 3}}, 4, {kAxe}},
        WalkCase{"TouchingNothing", 1, {{22, 3}}, 1, {kAxe}},
        WalkCase{"TwoOfOneWeaponCountOnce", 1, {{16, 0, kSword}, {21, 0, kSword}}, 2, {kAxe, kSword}},
        WalkCase{"TwoWeaponsCountTwice", 1, {{16, 0, kSword}, {21, 0, kHammer}}, 3, {kAxe, kSword, kHammer}},
        WalkCase{"ABigGearCountsOnceThroughFourCells", 1, {{16, 0, kHammer, true}}, 2, {kAxe, kHammer}},
        // The walk goes down no further than row 4: row 5 never counts.
        WalkCase{"DownToRowFourButNotRowFive", 1, {{21, 1}, {27, 2}, {33, 4}}, 4, {kAxe}},
        // Even levels also start at cell 17; odd ones do not.
        WalkCase{"CellSeventeenOnAnEvenLevel", 2, {{17, 2}}, 3, {kAxe}},
        WalkCase{"CellSeventeenOnAnOddLevel", 3, {{17, 2}}, 1, {kAxe}},
        // Static gears count their value; level 3 has one of value 3 on cell 5.
        WalkCase{"AStaticGearCounts", 3, {{16, 1}, {17, 1}, {11, 1}}, 7, {kAxe}},
        // An initial gear's blocked cell adds nothing but passes the walk on.
        WalkCase{"ThroughAnExtraInitialGearsCell", 7, {{13, 1}, {18, 2}}, 4, {kAxe}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DetectionWalk, TheFirstOccupiedNeighbourIsFoundLeftRightAboveBelow) {
  BoardFixture f(1);
  SlotManager& board = f.Board();
  EXPECT_EQ(board.NeigborHasGear(&f.Cell(15)), &f.Cell(14));
  EXPECT_EQ(board.NeigborHasGear(&f.Cell(0)), nullptr);
  EXPECT_EQ(board.NeigborHasGear(&f.Cell(8)), &f.Cell(14));  // below
  EXPECT_EQ(board.NeigborHasGear(&f.Cell(21)), &f.Cell(15));  // above
  // Column edges do not wrap: cell 18 is not beside cell 17.
  f.PlaceGear(17, 1);
  EXPECT_EQ(board.NeigborHasGear(&f.Cell(18)), nullptr);
  EXPECT_EQ(board.NeigborHasGear(&f.Bottom(0)), nullptr);
}

TEST(DetectionWalk, AGearPickedUpStillCountsAndOneDroppedAwayNoLonger) {
  BoardFixture f(1);
  f.PlaceGear(16, 3);
  f.Step(10);  // the board's first count has run
  ASSERT_EQ(f.Board().ActiveGearCount(), 4);
  engine::Pointer& pointer = engine::Pointer::Of(f.Engine());
  pointer.SetState(f.ScreenPoint("cell:16", true), true);
  f.Step(1);
  EXPECT_EQ(f.Board().ActiveGearCount(), 4);
  pointer.SetState(f.ScreenPoint("cell:28", false), true);
  f.Step(1);
  pointer.SetState(f.ScreenPoint("cell:28", false), false);
  f.Step(1);
  ASSERT_NE(f.GearAt(28), nullptr);
  EXPECT_EQ(f.Board().ActiveGearCount(), 1);
}

}  // namespace
