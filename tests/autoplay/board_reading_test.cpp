// How the bot reads the board: which cells hang together with the driving gear
// (as the game counts them), and where it puts a gear next.

#include "autoplay/board_reading.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using autoplay::BoardReading;
using nlohmann::json;

// A 6 x 6 board from a map of cell to gear: a value, "W" for a weapon gear, "S3"
// for a static gear of value 3, "I" for an initial gear. Cell 15 always holds
// the driving gear.
json Board(const std::map<int, std::string>& gears) {
  json cells = json::array();
  for (int cell = 0; cell < 36; ++cell) {
    json gear = nullptr;
    auto it = gears.find(cell);
    std::string kind = cell == 15 ? "I" : it != gears.end() ? it->second : "";
    if (kind == "I") {
      gear = {{"value", nullptr}, {"weapon", nullptr}, {"big", false}, {"static", false}, {"initial", true}, {"fill", nullptr}};
    } else if (kind == "W") {
      gear = {{"value", nullptr}, {"weapon", "Axe"}, {"big", false}, {"static", false}, {"initial", false}, {"fill", 0.0}};
    } else if (!kind.empty()) {
      const bool fixed = kind[0] == 'S';
      gear = {{"value", std::stoi(fixed ? kind.substr(1) : kind)}, {"weapon", nullptr}, {"big", false},
              {"static", fixed}, {"initial", false}, {"fill", nullptr}};
    }
    cells.push_back({{"place", "cell:" + std::to_string(cell)}, {"gear", gear}});
  }
  return {{"rows", 6}, {"columns", 6}, {"activeGearCount", 1}, {"gearPrice", 10}, {"maxGearValue", 10}, {"buyEnabled", true},
          {"cells", cells}, {"bottom", json::array()}, {"store", nullptr}};
}

std::vector<int> ConnectedCells(const BoardReading& board) {
  std::vector<int> out;
  for (int cell = 0; cell < 36; ++cell)
    if (board.Connected()[static_cast<size_t>(cell)]) out.push_back(cell);
  return out;
}

TEST(BoardReadingTest, TheConnectedGearsAreThoseTheWalkFromTheDrivingCellReaches) {
  struct Case {
    const char* what;
    int level;
    std::map<int, std::string> gears;
    std::vector<int> connected;
  };
  const Case cases[] = {
      {"the axe beside the driver, a gear beside the axe", 1, {{14, "W"}, {13, "1"}}, {13, 14, 15}},
      {"a corner gear with a gap to the chain stays out", 1, {{14, "W"}, {0, "2"}}, {14, 15}},
      {"diagonal neighbours do not join", 1, {{14, "W"}, {22, "1"}}, {14, 15}},
      {"a static gear joins like any other", 3, {{14, "W"}, {16, "S3"}}, {14, 15, 16}},
      {"even levels also walk from cell 17", 2, {{17, "1"}, {23, "1"}}, {15, 17, 23}},
      {"odd levels do not", 3, {{17, "1"}, {23, "1"}}, {15}},
  };
  for (const Case& c : cases) {
    const BoardReading board(Board(c.gears), c.level);
    EXPECT_EQ(ConnectedCells(board), c.connected) << c.what;
  }
}

TEST(BoardReadingTest, FreeCellsNextToTheChainComeFirstNearestFirst) {
  const BoardReading board(Board({{14, "W"}, {0, "1"}}), 1);
  const std::vector<int> free = board.FreeCellsByPreference();
  // Next to the chain (cells 14 and 15): 9, 16, 21 at one step from the driver,
  // then 8, 13, 20 at two; the cell beside the lone gear at 0 is no better than any other.
  ASSERT_GE(free.size(), 6u);
  EXPECT_EQ(std::vector<int>(free.begin(), free.begin() + 3), (std::vector<int>{9, 16, 21}));
  EXPECT_EQ(std::vector<int>(free.begin() + 3, free.begin() + 6), (std::vector<int>{8, 13, 20}));
  EXPECT_EQ(free.size(), 33u);
}

TEST(BoardReadingTest, FreeBlocksAreWholeAndThoseTouchingTheChainComeFirst) {
  // Column 4 of rows 1 to 3 filled: no block may overlap them.
  const BoardReading board(Board({{14, "W"}, {10, "1"}, {16, "1"}, {22, "1"}}), 1);
  const std::vector<int> blocks = board.FreeBlocksByPreference();
  ASSERT_FALSE(blocks.empty());
  for (int topLeft : blocks)
    for (int cell : {topLeft, topLeft + 1, topLeft + 6, topLeft + 7}) EXPECT_FALSE(board.Occupied(cell)) << topLeft;
  // The first touches the chain and lies nearest the driver.
  EXPECT_EQ(blocks.front(), 2);
}

}  // namespace
