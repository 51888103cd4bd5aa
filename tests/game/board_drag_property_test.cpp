// Random drags over the live board, some of them nonsense (from empty places,
// off the screen, onto the trash, cut short): no gear is ever lost or doubled.
// After every drag each change is a merge (two of value v became one of v + 1),
// a throw into the trash or a purchase, every gear sits in exactly one place (a
// big weapon gear in its four cells) and every occupied place holds one gear.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "control/board_view.hpp"
#include "support/board_fixture.hpp"

namespace {

using testing_support::BoardFixture;

struct Seen {
  engine::Ref<GearBase> gear;
  int32_t value;
  const Slot* seat;
};

// How often each outcome came up, so that a run shows it tried them all.
struct Outcomes {
  int merges = 0, trashed = 0, moved = 0;
};

class BoardDragProperty : public ::testing::TestWithParam<uint32_t> {
 protected:
  std::vector<Seen> Take(BoardFixture& f) {
    std::vector<Seen> out;
    for (GearBase* gear : f.SeatedGears()) out.push_back({gear, gear->GearValue(), gear->ParentSlot()});
    return out;
  }

  // Every place and gear agree with each other.
  void CheckPlaces(BoardFixture& f) {
    std::map<const GearBase*, int> places;
    for (Slot* slot : f.Board().GridSlots()) {
      GearBase* gear = slot->ChildGear();
      if (!gear) continue;
      ASSERT_TRUE(gear->sceneObject().ActiveSelf()) << "a trashed gear still holds " << slot->SlotIndex();
      ASSERT_FALSE(slot->IsEmpty());
      ++places[gear];
    }
    for (Slot* slot : f.Board().BottomSlots()) {
      GearBase* gear = slot->ChildGear();
      ASSERT_EQ(slot->IsEmpty(), gear == nullptr);
      if (gear) ++places[gear];
    }
    // The blocked cell of the initial gear stays blocked and holds nothing.
    ASSERT_FALSE(f.Cell(15).IsEmpty());
    ASSERT_EQ(f.Cell(15).ChildGear(), nullptr);
    for (const auto& [gear, count] : places) {
      const bool big = gear->IsWeaponGear() && static_cast<const WeaponGear*>(gear)->IsBig();
      ASSERT_EQ(count, big ? 4 : 1) << "a gear in " << count << " places";
      ASSERT_FALSE(gear->IsMoving());
      Slot* seat = gear->ParentSlot();
      ASSERT_NE(seat, nullptr);
      ASSERT_EQ(seat->ChildGear(), gear);
      ASSERT_EQ(gear->transform().Parent(), &seat->transform());
    }
    for (Slot* slot : f.Board().GridSlots())
      if (!slot->ChildGear() && slot != &f.Cell(15)) {
        ASSERT_TRUE(slot->IsEmpty()) << slot->SlotIndex();
      }
  }

  // What changed between two takes is one of the outcomes a drag may have.
  void CheckAccounted(const std::vector<Seen>& before, const std::vector<Seen>& after, bool bought) {
    std::vector<const Seen*> gone, raised, added;
    for (const Seen& b : before) {
      auto it = std::find_if(after.begin(), after.end(), [&](const Seen& a) { return a.gear == b.gear; });
      if (it == after.end()) gone.push_back(&b);
      else if (it->value != b.value) raised.push_back(&b);
      else if (it->seat != b.seat) ++outcomes_.moved;
    }
    for (const Seen& a : after)
      if (std::none_of(before.begin(), before.end(), [&](const Seen& b) { return a.gear == b.gear; })) added.push_back(&a);

    if (bought) {
      ASSERT_TRUE(gone.empty() && raised.empty());
      ASSERT_EQ(added.size(), 1u);
      EXPECT_EQ(added[0]->value, 1);
      return;
    }
    ASSERT_TRUE(added.empty()) << "a gear appeared";
    if (gone.empty()) {
      ASSERT_TRUE(raised.empty()) << "a value changed without a merge";
      return;
    }
    ASSERT_EQ(gone.size(), 1u) << "more than one gear left in one drag";
    if (raised.empty()) {
      // Into the trash: deactivated, not destroyed, and not a weapon gear's value mixup.
      ASSERT_TRUE(gone[0]->gear) << "a gear vanished without a merge";
      EXPECT_FALSE(gone[0]->gear->sceneObject().ActiveSelf());
      ++outcomes_.trashed;
      return;
    }
    // A merge: the dropped gear is destroyed and an equal one goes one up.
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_FALSE(gone[0]->gear) << "a merged gear lives on";
    const GearBase* up = raised[0]->gear.Get();
    EXPECT_EQ(raised[0]->value, gone[0]->value);
    EXPECT_EQ(up->GearValue(), raised[0]->value + 1);
    EXPECT_LE(up->GearValue(), GearBase::MaxGearValue());
    ++outcomes_.merges;
  }

  Outcomes outcomes_;
};

TEST_P(BoardDragProperty, NoGearIsLostOrDoubledWhateverIsDragged) {
  BoardFixture f(2, /*tutorialFinished=*/true, GetParam());
  std::mt19937 random(GetParam());
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  f.PlaceBigWeaponGear(0, WeaponType::Hammer);
  f.PlaceWeaponGear(4, WeaponType::Sword);
  for (int cell : {16, 21, 22, 28, 33, 34}) f.PlaceGear(cell, 1 + pick(3));
  const int bottomCount = static_cast<int>(f.Board().BottomSlots().size());
  for (int i = 0; i < bottomCount - 1; ++i) f.PlaceGear(f.Bottom(i), 1 + pick(2));
  f.Step(1);  // weapon gears take their value of -1 on their first frame

  int frames = 0;
  for (int action = 0; frames < 4000; ++action) {
    SCOPED_TRACE("action " + std::to_string(action));
    const std::vector<Seen> before = Take(f);
    const int kind = pick(10);
    bool bought = false;
    if (kind == 0) {
      // A purchase into the first free bottom slot.
      const int free = f.Board().GetFirstEmptyBottomSlot();
      if (free < 0) continue;
      f.PlaceGear(f.Bottom(free), 1);
      bought = true;
    } else {
      std::vector<std::string> places;
      for (int c = 0; c < 36; ++c) places.push_back("cell:" + std::to_string(c));
      for (int b = 0; b < bottomCount; ++b) places.push_back("bottom:" + std::to_string(b));
      const std::string from = places[static_cast<size_t>(pick(static_cast<int>(places.size())))];
      places.push_back("trash");
      const int length = 2 + pick(20);
      frames += length;
      const auto fromPlace = control::ParsePlace(from);
      Slot* fromSlot = control::SlotAt(f.Board(), *fromPlace);
      const bool hasGear = fromSlot && fromSlot->ChildGear();
      // A press on an empty place (or the blocked cell) presses whatever is there: nothing.
      const engine::Vector2 start = hasGear ? f.ScreenPoint(from, true) : f.ScreenOf(fromSlot->transform().Position());
      if (kind == 1) {
        // Let go anywhere, the window's outside included.
        const engine::Vector2 to{static_cast<float>(pick(1400) - 400), static_cast<float>(pick(2200) - 600)};
        f.DragPoints(start, to, length);
      } else {
        const std::string to = places[static_cast<size_t>(pick(static_cast<int>(places.size())))];
        std::string error;
        const auto end = control::DropScreenPoint(f.Engine(), *fromPlace, *control::ParsePlace(to), error);
        ASSERT_TRUE(end) << error;
        f.DragPoints(start, *end, length);
      }
    }
    const int rest = pick(4);
    f.Step(rest);
    frames += rest;
    CheckPlaces(f);
    CheckAccounted(before, Take(f), bought);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(outcomes_.merges, 0);
  EXPECT_GT(outcomes_.trashed, 0);
  EXPECT_GT(outcomes_.moved, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BoardDragProperty, ::testing::Values(1u, 7u, 2024u));

}  // namespace
