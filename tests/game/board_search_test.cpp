// The board's searches: where a released gear may land, what it may merge with,
// where a big weapon gear fits, and the first free bottom slot.

#include <gtest/gtest.h>

#include <set>

#include "support/board_fixture.hpp"

namespace {

using testing_support::BoardFixture;

engine::Vector3 At(Slot& slot) { return slot.transform().Position(); }

// Puts `slot` alone at an exact world position, off the board's transform, so
// that distances come out exact.
void Detach(Slot& slot, const engine::Vector3& world) {
  slot.transform().SetParent(nullptr, true);
  slot.transform().SetPosition(world);
}

TEST(BoardSearch, TheNearestFreeSlotIsStrictlyNearestWithinReachEarlierFirst) {
  BoardFixture f(1);
  SlotManager& board = f.Board();
  Gear& gear = f.PlaceGear(f.Bottom(0), 1);
  gear.transform().SetParent(nullptr, true);

  // Over a free cell: that cell.
  gear.transform().SetPosition(At(f.Cell(20)) + engine::Vector3{0.1f, 0.1f, -2.0f});
  EXPECT_EQ(board.FindNearestEmptySlot(&gear, true), &f.Cell(20));
  // Over its own slot, which it still holds: its own slot.
  gear.transform().SetPosition(At(f.Bottom(0)) + engine::Vector3{0, 0, -2.0f});
  EXPECT_EQ(board.FindNearestEmptySlot(&gear, true), &f.Bottom(0));
  // Without the bottom row, the nearest grid cell instead.
  Slot* grid = board.FindNearestEmptySlot(&gear, false);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetSlotType(), SlotType::GridSlot);
  // Over an occupied cell: never that cell.
  gear.transform().SetPosition(At(f.Cell(14)));
  EXPECT_NE(board.FindNearestEmptySlot(&gear, true), &f.Cell(14));
  // Ten units or more away: nothing.
  gear.transform().SetPosition(At(f.Cell(0)) + engine::Vector3{0, 10.5f, 0});
  EXPECT_EQ(board.FindNearestEmptySlot(&gear, true), nullptr);
  EXPECT_EQ(board.FindNearestGear(&gear, true), nullptr);

  // Exact ties keep the earlier candidate: the lower index, and a grid slot before a bottom slot.
  Detach(f.Cell(3), {-1, 40, 0});
  Detach(f.Cell(2), {1, 40, 0});
  Detach(f.Bottom(1), {0, 41, 0});
  gear.transform().SetPosition({0, 40, 0});
  EXPECT_EQ(board.FindNearestEmptySlot(&gear, true), &f.Cell(2));
  Detach(f.Cell(2), {0, 39, 0});
  Detach(f.Cell(3), {9, 40, 0});
  EXPECT_EQ(board.FindNearestEmptySlot(&gear, true), &f.Cell(2));
  Detach(f.Bottom(1), {0, 40.5f, 0});
  EXPECT_EQ(board.FindNearestEmptySlot(&gear, true), &f.Bottom(1));
}

TEST(BoardSearch, TheNearestGearIsNeverTheSearcherAndAnInitialGearsCellHidesWhatIsBehindIt) {
  BoardFixture f(1);
  SlotManager& board = f.Board();
  Gear& gear = f.PlaceGear(25, 2);
  Gear& other = f.PlaceGear(26, 2);
  // Over its own cell, the nearest other gear is the neighbour.
  EXPECT_EQ(board.FindNearestGear(&gear, true), &other);
  EXPECT_EQ(board.FindNearestGear(&other, true), &gear);
  // Nearest to the initial gear's cell: nothing, though the axe is in reach.
  gear.transform().SetPosition(At(f.Cell(15)) + engine::Vector3{0.05f, 0, -2.0f});
  EXPECT_EQ(board.FindNearestGear(&gear, true), nullptr);
  // Over the axe's cell: the axe.
  gear.transform().SetPosition(At(f.Cell(14)) + engine::Vector3{0, 0, -2.0f});
  EXPECT_EQ(board.FindNearestGear(&gear, true), f.GearAt(14));

  // Bottom-row gears count only when asked for.
  Gear& bottom = f.PlaceGear(f.Bottom(2), 3);
  gear.transform().SetPosition(At(f.Bottom(2)) + engine::Vector3{0, 0, -2.0f});
  EXPECT_EQ(board.FindNearestGear(&gear, true), &bottom);
  EXPECT_NE(board.FindNearestGear(&gear, false), &bottom);

  // A big weapon gear never finds itself through any of its four cells.
  WeaponGear& big = f.PlaceBigWeaponGear(0, WeaponType::Hammer);
  for (int cell : {0, 1, 6, 7}) {
    big.transform().SetPosition(At(f.Cell(cell)));
    EXPECT_NE(board.FindNearestGear(&big, false), &big) << cell;
  }
}

TEST(BoardSearch, AFreeTwoByTwoBlockIsFoundOnlyWhenItsFourNearestFreeCellsFormOne) {
  struct Case {
    const char* name;
    std::set<int> free;  // every other cell is occupied
    bool found;
  };
  const Case cases[] = {
      {"three free cells", {0, 1, 6}, false},
      {"four in a row", {0, 1, 2, 3}, false},
      {"an L", {0, 6, 12, 13}, false},
      {"a block", {0, 1, 6, 7}, true},
      {"a block across the middle", {20, 21, 26, 27}, true},
      {"round the right edge onto the next row", {5, 6, 11, 12}, false},
      {"round the right edge lower down", {17, 18, 23, 24}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardFixture f(1);
    for (int i = 0; i < 36; ++i)
      if (!c.free.contains(i) && f.Cell(i).IsEmpty()) f.PlaceGear(i, 1);
    Gear& probe = f.PlaceGear(f.Bottom(0), 1);
    const int first = *c.free.begin();
    probe.transform().SetPosition(At(f.Cell(first)) + engine::Vector3{0.05f, -0.05f, -2.0f});
    const auto block = f.Board().FindNearestEmptySlots(&probe);
    ASSERT_EQ(block.has_value(), c.found);
    if (!block) continue;
    std::set<int> cells;
    for (Slot* slot : *block) cells.insert(slot->SlotIndex());
    EXPECT_EQ(cells, c.free);
    EXPECT_EQ((*block)[0], &f.Cell(first)) << "nearest first";
  }
}

TEST(BoardSearch, ABigWeaponGearCountsItsOwnCellsAsFree) {
  BoardFixture f(1);
  WeaponGear& big = f.PlaceBigWeaponGear(0, WeaponType::Hammer);
  // Held a little to the right of its block: the block one cell over, its own two right cells among it.
  big.transform().SetPosition((At(f.Cell(2)) + At(f.Cell(8))) * 0.5f + engine::Vector3{-0.55f, 0, -2.0f});
  const auto block = f.Board().FindNearestEmptySlots(&big);
  ASSERT_TRUE(block);
  std::set<int> cells;
  for (Slot* slot : *block) cells.insert(slot->SlotIndex());
  EXPECT_EQ(cells, (std::set<int>{1, 2, 7, 8}));
}

TEST(BoardSearch, DuringTheTutorialOnlyCellThirteenIsAPlace) {
  BoardFixture f(1, /*tutorialFinished=*/false);
  SlotManager& board = f.Board();
  Gear& gear = f.PlaceGear(f.Bottom(0), 1);
  gear.transform().SetPosition(At(f.Cell(13)) + engine::Vector3{0.1f, 0, -2.0f});
  EXPECT_EQ(board.FindNearestEmptySlot(&gear, true), &f.Cell(13));
  gear.transform().SetPosition(At(f.Cell(20)) + engine::Vector3{0.1f, 0, -2.0f});
  EXPECT_EQ(board.FindNearestEmptySlot(&gear, true), nullptr);
  // The bottom row is never looked at, not even the gear's own slot.
  gear.transform().SetPosition(At(f.Bottom(0)));
  EXPECT_EQ(board.FindNearestEmptySlot(&gear, true), nullptr);
  // The gear search is the same as after the tutorial.
  Gear& other = f.PlaceGear(f.Bottom(1), 1);
  EXPECT_EQ(board.FindNearestGear(&gear, true), &other);
}

TEST(BoardSearch, TheFirstFreeBottomSlotGoesLeftToRightAndIsMinusOneWhenTheRowIsFull) {
  BoardFixture f(1);
  SlotManager& board = f.Board();
  const int count = static_cast<int>(board.BottomSlots().size());
  ASSERT_GT(count, 1);
  EXPECT_EQ(board.GetFirstEmptyBottomSlot(), 0);
  f.PlaceGear(f.Bottom(0), 1);
  EXPECT_EQ(board.GetFirstEmptyBottomSlot(), 1);
  for (int i = 1; i < count; ++i) f.PlaceGear(f.Bottom(i), 1);
  EXPECT_EQ(board.GetFirstEmptyBottomSlot(), -1);
  f.Bottom(0).SetChildGear(nullptr);
  EXPECT_EQ(board.GetFirstEmptyBottomSlot(), 0);
}

}  // namespace
