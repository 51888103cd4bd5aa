// The board as a level builds it: the grid's cells, their names and places, the
// tilt, and the gears each level starts with.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/render.hpp"
#include "support/board_fixture.hpp"

namespace {

using testing_support::BoardFixture;

// What a cell holds when the level starts.
struct Start {
  // Blocked and Initial look the same from the slot, which is not empty yet has no child gear.
  // They differ only in the count of initial gears, where each Initial adds one.
  enum Kind { Axe, Blocked, Static, Initial } kind;
  int32_t value = 0;  // static gears
};

// One level's expected start. The map is sparse, so a cell left out is itself an expectation: it
// must be empty and hold no gear.
struct LevelCase {
  int32_t level;
  std::map<int, Start> cells;  // every other cell is free
};

class BoardLayoutTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(BoardLayoutTest, EachLevelStartsWithItsGears) {
  const LevelCase& c = GetParam();
  BoardFixture f(c.level);
  SlotManager& board = f.Board();
  f.Step(1);  // static gears take their look at the end of the building frame
  // Asserted rather than expected, since the loop below goes through indices 0 to 35.
  ASSERT_EQ(board.GridSlots().size(), 36u);
  for (int i = 0; i < 36; ++i) {
    SCOPED_TRACE("cell " + std::to_string(i));
    Slot& slot = f.Cell(i);
    GearBase* gear = slot.ChildGear();
    const auto it = c.cells.find(i);
    if (it == c.cells.end()) {
      EXPECT_TRUE(slot.IsEmpty());
      EXPECT_EQ(gear, nullptr);
      continue;
    }
    // Being full and holding a gear are separate facts, so a cell can be taken while its child
    // gear is null. That is why this check comes before the switch and covers all four kinds.
    EXPECT_FALSE(slot.IsEmpty());
    switch (it->second.kind) {
      case Start::Axe:
        ASSERT_NE(gear, nullptr);
        // The casts below are unchecked, so the test stops here unless the gear really is a weapon
        // gear.
        ASSERT_TRUE(gear->IsWeaponGear());
        EXPECT_EQ(static_cast<WeaponGear*>(gear)->GearWeaponType(), WeaponType::Axe);
        EXPECT_FALSE(static_cast<WeaponGear*>(gear)->IsBig());
        EXPECT_EQ(gear->ParentSlot(), &slot);
        break;
      case Start::Blocked:
      case Start::Initial:
        EXPECT_EQ(gear, nullptr);
        break;
      case Start::Static:
        // A null gear must end the test here, because the lines below dereference it.
        ASSERT_NE(gear, nullptr);
        EXPECT_EQ(gear->GearValue(), it->second.value);
        EXPECT_FALSE(gear->IsMovable());
        EXPECT_FALSE(gear->IsMergeble());
        EXPECT_EQ(gear->GearValueText()->text, std::to_string(it->second.value));
        // The static look, not the colour of its value.
        EXPECT_EQ(&gear->MeshRendererOf()->SharedMaterial(), board.StaticGearMaterial().get());
        break;
    }
  }
  // An extra initial gear stands on its blocked cell, with the board's own at 15.
  int initialGears = 0;
  // Initial gears are not children of any slot, so they are counted by searching the whole engine
  // instead of the cells.
  for (const auto& rotater : f.Engine().FindObjectsOfType<GearRotater>())
    if (rotater->IsInitialGear()) ++initialGears;
  int expected = 1;
  // Blocked cell 15 adds nothing here, as the board's own gear is the 1 already in the sum. Level
  // 4, with kInitial on cell 17, therefore expects 2, and level 1 expects 1.
  for (const auto& [cell, start] : c.cells) expected += start.kind == Start::Initial ? 1 : 0;
  EXPECT_EQ(initialGears, expected);
}

const Start kAxe{Start::Axe};
const Start kBlocked{Start::Blocked};
const Start kInitial{Start::Initial};
Start Static(int32_t value) { return {Start::Static, value}; }

// The level number becomes the test's name, and names must be unique within a suite, so a level
// can be listed only once.
INSTANTIATE_TEST_SUITE_P(
    Levels, BoardLayoutTest,
    ::testing::Values(LevelCase{1, {{14, kAxe}, {15, kBlocked}}}, LevelCase{2, {{14, kAxe}, {15, kBlocked}}},
                      LevelCase{3, {{14, kAxe}, {15, kBlocked}, {5, Static(3)}, {30, Static(3)}}},
                      LevelCase{4, {{14, kAxe}, {15, kBlocked}, {17, kInitial}}},
                      LevelCase{5, {{14, kAxe}, {15, kBlocked}, {0, Static(3)}, {35, Static(5)}}},
                      LevelCase{6, {{14, kAxe}, {15, kBlocked}, {32, Static(4)}, {4, Static(6)}}},
                      LevelCase{7, {{14, kAxe}, {15, kBlocked}, {34, Static(5)}, {12, kInitial}}},
                      LevelCase{11, {{14, kAxe}, {15, kBlocked}, {0, Static(9)}, {35, Static(10)}}},
                      LevelCase{12, {{14, kAxe}, {15, kBlocked}, {32, Static(10)}, {4, Static(10)}}},
                      LevelCase{13, {{14, kAxe}, {15, kBlocked}, {34, Static(10)}, {12, kInitial}}}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return "Level" + std::to_string(info.param.level); });

TEST(BoardLayout, CellsAreNamedByIndexLaidOutInRowsAndTilted) {
  BoardFixture f(1);
  SlotManager& board = f.Board();
  EXPECT_NEAR(board.transform().EulerAngles().x, 15.0f, 1e-3f);
  const engine::Transform& t = board.transform();
  for (int i = 0; i < 36; ++i) {
    const Slot& slot = f.Cell(i);
    EXPECT_EQ(slot.sceneObject().Name(), "GridSlot_" + std::to_string(i));
    EXPECT_EQ(slot.SlotIndex(), i);
    EXPECT_EQ(slot.GetSlotType(), SlotType::GridSlot);
    EXPECT_EQ(slot.transform().Parent(), &t);
    // Columns at x = -2.875 ... 2.875, rows at y = 0.875 ... -4.875, in the board's space.
    const engine::Vector3 local = slot.transform().LocalPosition();
    // The index runs along the rows, six cells to each: i % 6 is the column and i / 6 the row.
    // Cell 15 is column 3, row 2, so x = -2.875 + 3.45 = 0.575 and y = 0.875 - 2.3 = -1.425. These
    // are local positions, so the board's tilt does not enter into them.
    EXPECT_NEAR(local.x, -2.875f + 1.15f * static_cast<float>(i % 6), 1e-4f) << i;
    EXPECT_NEAR(local.y, 0.875f - 1.15f * static_cast<float>(i / 6), 1e-4f) << i;
    EXPECT_NEAR(local.z, 0.0f, 1e-4f) << i;
  }
  // The scene's initial gear stands over cell 15.
  for (const auto& rotater : f.Engine().FindObjectsOfType<GearRotater>()) {
    if (!rotater->IsInitialGear()) continue;
    const engine::Vector3 local = rotater->transform().LocalPosition();
    // Only x and y have to match; the gear's depth relative to the cell is left open.
    EXPECT_NEAR(local.x, f.Cell(15).transform().LocalPosition().x, 1e-4f);
    EXPECT_NEAR(local.y, f.Cell(15).transform().LocalPosition().y, 1e-4f);
  }
  for (Slot* slot : board.BottomSlots()) EXPECT_EQ(slot->GetSlotType(), SlotType::BottomSlot);
  ASSERT_GE(board.GearStoreSlots().size(), 3u);
  for (Slot* slot : board.GearStoreSlots()) EXPECT_EQ(slot->GetSlotType(), SlotType::StoreSlot);
}

TEST(BoardLayout, SlotsFreeBlockAndDestroyOnlyWhatTheyHold) {
  BoardFixture f(1);
  Slot& free = f.Cell(0);
  // Destroying on a slot without a gear must do no harm and leave it free.
  free.DestroyChildGear();
  EXPECT_TRUE(free.IsEmpty());

  Gear& gear = f.PlaceGear(1, 2);
  // Marking a slot full that already holds a gear must not drop or replace that gear.
  f.Cell(1).SetFull();
  EXPECT_EQ(f.Cell(1).ChildGear(), &gear);
  EXPECT_TRUE(f.Cell(1).IsSameGear(&gear));
  EXPECT_FALSE(f.Cell(2).IsSameGear(&gear));
  engine::Ref<Gear> ref(&gear);
  f.Cell(1).DestroyChildGear();
  EXPECT_TRUE(f.Cell(1).IsEmpty());
  EXPECT_EQ(f.Cell(1).ChildGear(), nullptr);
  // The slot forgets its gear at once, but the reference is only checked after a further frame.
  f.Step(1);
  EXPECT_FALSE(ref);
}

TEST(BoardLayout, ValuesShowTheirNumberAndColourUpToTheLastMaterial) {
  BoardFixture f(1);
  const auto& materials = f.Board().GearMaterials();
  ASSERT_EQ(materials.size(), 10u);
  for (int32_t value = 1; value <= 10; ++value) {
    // Values 1 to 10 go on cells 0 to 9, all free on level 1, where only 14 and 15 are taken.
    Gear& gear = f.PlaceGear(value - 1, value);
    f.Step(1);
    EXPECT_EQ(gear.GearValueText()->text, std::to_string(value));
    // Compares addresses: the gear must use the board's own material object, not one of equal
    // colour. Value v takes index v - 1.
    EXPECT_EQ(&gear.MeshRendererOf()->SharedMaterial(), materials[static_cast<size_t>(value - 1)].get()) << value;
  }
  // Past the last material, the last one.
  Gear& high = f.PlaceGear(20, 12);
  EXPECT_EQ(&high.MeshRendererOf()->SharedMaterial(), materials.back().get());
  // Ten looks that read apart: no two alike in lightness and hue at once.
  for (size_t a = 0; a < materials.size(); ++a)
    for (size_t b = a + 1; b < materials.size(); ++b) {
      const engine::Color ca = materials[a]->GetColor(), cb = materials[b]->GetColor();
      // Sum of the three channel differences, from 0 to 3 for channels within 0 to 1. Two greys
      // 0.06 apart in each channel reach 0.18 and fail; 0.07 apart gives 0.21 and passes.
      const float d = std::abs(ca.r - cb.r) + std::abs(ca.g - cb.g) + std::abs(ca.b - cb.b);
      EXPECT_GT(d, 0.2f) << a + 1 << " and " << b + 1;
    }
}

}  // namespace
