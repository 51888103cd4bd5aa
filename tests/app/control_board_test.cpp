// The board through the control interface: the snapshot's board part, drags
// between places through the pointer and the camera ray, and the board's events.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "control/session.hpp"
#include "support/board_fixture.hpp"

namespace {

using nlohmann::json;
using testing_support::BoardFixture;

// Puts a board fixture and a control session on the same engine inside the test process, so a test
// can place gears directly and then read or move them through JSON requests. Ask sends a request
// and checks its ok flag, and the other helpers are built on it. The tests rely on an events
// request handing over what has gathered since the last one, so they send one just before an
// action to leave only what that action causes.
class ControlBoardTest : public ::testing::Test {
 protected:
  // The events request throws away whatever was reported while the board was being built.
  ControlBoardTest() : session_(board_.Engine(), control::SessionOptions{}) { Ask(R"({"cmd":"events"})"); }

  // Pass false for ok where a refusal is expected. A mismatch is recorded without ending the test,
  // and the answer is returned either way.
  json Ask(const std::string& request, bool ok = true) {
    const json answer = json::parse(session_.Handle(request));
    EXPECT_EQ(answer["ok"].get<bool>(), ok) << request << ": " << answer.dump();
    return answer;
  }
  json Board() { return Ask(R"({"cmd":"state"})")["state"]["board"]; }
  // The cell is returned by value because the board it is read from is a temporary.
  json Cell(int index) { return Board()["cells"][static_cast<size_t>(index)]; }
  // Keeps the events with this name and drops the rest of the answer, so a second call for another
  // name would not find events that the first one took.
  std::vector<json> Events(const std::string& name) {
    std::vector<json> out;
    const json answer = Ask(R"({"cmd":"events"})");
    for (const json& e : answer["events"])
      if (e["name"] == name) out.push_back(e);
    return out;
  }

  // Members are built in the order they are declared, so the board must stand before the session
  // that takes its engine; it is also destroyed after it.
  BoardFixture board_;
  control::Session session_;
};

TEST_F(ControlBoardTest, TheSnapshotShowsEveryPlaceAndWhatStandsOnIt) {
  Ask(R"({"cmd":"step","frames":10})");
  const json board = Board();
  EXPECT_EQ(board["rows"], 6);
  EXPECT_EQ(board["columns"], 6);
  EXPECT_EQ(board["activeGearCount"], 1);
  EXPECT_EQ(board["gearPrice"], 10);
  ASSERT_EQ(board["cells"].size(), 36u);
  // Comparing the whole object fails on an extra field too. An empty place shows its gear as null
  // and does not leave the key out.
  EXPECT_EQ(board["cells"][0], (json{{"place", "cell:0"}, {"gear", nullptr}}));
  const json axe = board["cells"][14];
  EXPECT_EQ(axe["place"], "cell:14");
  EXPECT_EQ(axe["gear"]["weapon"], "Axe");
  EXPECT_EQ(axe["gear"]["value"], nullptr);
  EXPECT_EQ(axe["gear"]["big"], false);
  EXPECT_TRUE(axe["gear"]["fill"].is_number());
  EXPECT_EQ(board["cells"][15]["gear"]["initial"], true);
  EXPECT_EQ(board["bottom"].size(), board_.Board().BottomSlots().size());
  EXPECT_EQ(board["bottom"][0]["place"], "bottom:0");
  EXPECT_EQ(board["store"], nullptr);  // closed

  board_.PlaceGear(board_.Bottom(1), 4);
  board_.PlaceBigWeaponGear(0, WeaponType::Hammer);
  const json after = Board();
  EXPECT_EQ(after["bottom"][1]["gear"]["value"], 4);
  EXPECT_EQ(after["bottom"][1]["gear"]["weapon"], nullptr);
  // A big gear covers two by two cells. With 6 columns, cell 0 has cell 1 beside it and cells 6
  // and 7 in the next row, and all four report the same gear.
  for (int cell : {0, 1, 6, 7}) {
    EXPECT_EQ(after["cells"][static_cast<size_t>(cell)]["gear"]["weapon"], "Hammer") << cell;
    EXPECT_EQ(after["cells"][static_cast<size_t>(cell)]["gear"]["big"], true) << cell;
  }
}

TEST_F(ControlBoardTest, DragsMoveAndMergeGearsAndRefuseWhatCannotBePicked) {
  // A drag runs its frames and moves the axe out of the chain.
  const json moved = Ask(R"({"cmd":"drag","from":"cell:14","to":"cell:22","frames":8})");
  // The drag has already run its frames when the answer comes back, so the two counts agree.
  EXPECT_EQ(moved["frame"], board_.Engine().time().FrameCount());
  EXPECT_EQ(Cell(14)["gear"], nullptr);
  EXPECT_EQ(Cell(22)["gear"]["weapon"], "Axe");

  board_.PlaceGear(board_.Bottom(0), 2);
  board_.PlaceGear(board_.Bottom(1), 2);
  // Empties the event list, so the merge counted below can come only from the next drag.
  Ask(R"({"cmd":"events"})");
  Ask(R"({"cmd":"drag","from":"bottom:0","to":"bottom:1"})");
  const std::vector<json> merges = Events("merge");
  ASSERT_EQ(merges.size(), 1u);
  EXPECT_EQ(merges[0]["place"], "bottom:1");
  // Two gears of value 2 give one of value 3: the merge raises the value by one and does not add
  // the two.
  EXPECT_EQ(merges[0]["value"], 3);
  EXPECT_EQ(Board()["bottom"][0]["gear"], nullptr);
  EXPECT_EQ(Board()["bottom"][1]["gear"]["value"], 3);

  // Into the trash through its place.
  Ask(R"({"cmd":"drag","from":"bottom:1","to":"trash"})");
  EXPECT_EQ(Board()["bottom"][1]["gear"], nullptr);

  struct Bad {
    const char* request;
    const char* error;
  };
  // The rows try an empty cell, the initial gear, the trash as a source, an index past the last
  // cell 35, and a store that is closed.
  for (const Bad& bad : {
           Bad{R"({"cmd":"drag","from":"cell:0","to":"cell:1"})", "place 'cell:0' has no gear to pick"},
           Bad{R"({"cmd":"drag","from":"cell:15","to":"cell:1"})", "place 'cell:15' has no gear to pick"},
           Bad{R"({"cmd":"drag","from":"trash","to":"cell:1"})", "place 'trash' has no gear to pick"},
           Bad{R"({"cmd":"drag","from":"cell:22","to":"cell:36"})", "place 'cell:36' does not exist on this board"},
           Bad{R"({"cmd":"drag","from":"cell:22","to":"store:0"})", "place 'store:0' is not shown"},
       }) {
    const uint64_t frame = board_.Engine().time().FrameCount();
    const json answer = Ask(bad.request, false);
    EXPECT_EQ(answer["error"], bad.error) << bad.request;
    EXPECT_EQ(board_.Engine().time().FrameCount(), frame) << "a refused drag runs no frame";
  }
  // The last two refused drags started at cell 22, so the axe must still be there.
  EXPECT_EQ(Cell(22)["gear"]["weapon"], "Axe");
}

// The shortest drag (a press frame and a release frame, no move between) still
// carries the gear to where the pointer is let go; and while a panel covers the
// board a drag is refused like a tap, with no frame run.
TEST_F(ControlBoardTest, TheShortestDragMovesItsGearAndNoDragReachesUnderAPanel) {
  struct Case {
    int frames;
    const char* from;
    const char* to;
    int landsOn;
  };
  // The rows share one board and depend on their order: the axe goes from 14 to 22, back to 14,
  // and then to 20, where the pause check below expects it.
  for (const Case& c : {Case{2, "cell:14", "cell:22", 22}, Case{2, "cell:22", "cell:14", 14}, Case{3, "cell:14", "cell:20", 20}}) {
    SCOPED_TRACE(c.frames);
    const uint64_t frame = board_.Engine().time().FrameCount();
    Ask(std::string(R"({"cmd":"drag","from":")") + c.from + R"(","to":")" + c.to + R"(","frames":)" +
        std::to_string(c.frames) + "}");
    EXPECT_EQ(board_.Engine().time().FrameCount(), frame + static_cast<uint64_t>(c.frames));
    EXPECT_EQ(Cell(c.landsOn)["gear"]["weapon"], "Axe");
  }

  // Straight onto the trash in two frames: thrown away, though no physics step
  // ever saw the gear touch it.
  board_.PlaceGear(board_.Bottom(0), 2);
  Ask(R"({"cmd":"drag","from":"bottom:0","to":"trash","frames":2})");
  EXPECT_EQ(Board()["bottom"][0]["gear"], nullptr);
  const json afterTrash = Board();  // held: a loop over a part of a temporary reads freed memory
  // A gear that missed the trash might have settled in another slot, so each one is checked.
  for (const json& slot : afterTrash["bottom"]) EXPECT_EQ(slot["gear"], nullptr);

  Ask(R"({"cmd":"tap","target":"pause"})");
  ASSERT_TRUE(Ask(R"({"cmd":"state"})")["state"]["ui"]["panels"]["pause"].get<bool>());
  const uint64_t frame = board_.Engine().time().FrameCount();
  const json answer = Ask(R"({"cmd":"drag","from":"cell:20","to":"cell:22"})", false);
  EXPECT_EQ(answer["error"], "place 'cell:20' is covered by another element");
  EXPECT_EQ(board_.Engine().time().FrameCount(), frame);
  // The same drag works once the panel is closed, which shows that the panel was the reason for
  // the refusal.
  Ask(R"({"cmd":"tap","target":"resume"})");
  Ask(R"({"cmd":"drag","from":"cell:20","to":"cell:22"})");
  EXPECT_EQ(Cell(22)["gear"]["weapon"], "Axe");
}

TEST_F(ControlBoardTest, TurnsFillsAndThrowsAreHeardWithTheirPlaces) {
  // Cell 16 is beside the initial gear in cell 15, so the new gear joins its chain and turns.
  board_.PlaceGear(16, 3);
  Ask(R"({"cmd":"step","frames":10})");
  Ask(R"({"cmd":"events"})");
  // The step ends at the first throw or after 600 frames, so "until" as the reason proves that a
  // throw came.
  const json step = Ask(R"({"cmd":"step","frames":600,"until":"throw"})");
  EXPECT_EQ(step["stopped"], "until");
  // One answer is searched for all three names, because Events would use up the list on the first.
  const json events = Ask(R"({"cmd":"events"})")["events"];
  bool turned16 = false, filled = false, thrown = false;
  for (const json& e : events) {
    if (e["name"] == "gear_turned" && e["place"] == "cell:16") turned16 = true;
    if (e["name"] == "fill") {
      EXPECT_EQ(e["place"], "cell:14");
      // The product is exactly 1.0 and both factors are exact in binary, so plain equality works.
      EXPECT_EQ(e["amount"], 0.25 * 4);  // the axe's type and the 3
      filled = true;
    }
    if (e["name"] == "throw") {
      EXPECT_EQ(e["weapon"], "Axe");
      EXPECT_EQ(e["count"], 1);
      thrown = true;
    }
  }
  EXPECT_TRUE(turned16);
  EXPECT_TRUE(filled);
  EXPECT_TRUE(thrown);
}

}  // namespace
