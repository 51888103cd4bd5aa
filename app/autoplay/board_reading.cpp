/*
 * Turns the JSON board into plain slots and answers where a gear could go. The constructor does
 * all the reading and then marks, by a walk from the driving cells, which occupied cells hang
 * together. The placement queries rank free cells and blocks from those marks and from the
 * distance to the driving cell. Cells are numbered row by row, so row and column come from
 * dividing by columns_; the object does not change after construction.
 */
#include "autoplay/board_reading.hpp"

#include <algorithm>
#include <cstdlib>

namespace autoplay {

namespace {

using nlohmann::json;

// An empty result means an empty slot, which differs from a gear with value 0: a value that is not
// a number gives 0, and a weapon that is not a string gives an empty name.
std::optional<GearReading> ReadGear(const json& gear) {
  if (gear.is_null()) return std::nullopt;
  GearReading out;
  out.value = gear["value"].is_number() ? gear["value"].get<int>() : 0;
  out.weapon = gear["weapon"].is_string() ? gear["weapon"].get<std::string>() : std::string();
  out.big = gear.value("big", false);
  out.fixed = gear.value("static", false);
  out.initial = gear.value("initial", false);
  return out;
}

// Anything but an array, such as null, gives an empty list. Slots without a price or an affordable
// flag keep 0 and false.
std::vector<SlotReading> ReadSlots(const json& list) {
  std::vector<SlotReading> slots;
  if (!list.is_array()) return slots;
  for (const json& entry : list) {
    SlotReading slot;
    slot.place = entry["place"].get<std::string>();
    slot.gear = ReadGear(entry["gear"]);
    if (entry.contains("price") && entry["price"].is_number()) slot.price = entry["price"].get<int>();
    if (entry.contains("affordable") && entry["affordable"].is_boolean()) slot.affordable = entry["affordable"].get<bool>();
    slots.push_back(std::move(slot));
  }
  return slots;
}

}  // namespace

BoardReading::BoardReading(const json& board, int levelIndex) {
  rows_ = board["rows"].get<int>();
  columns_ = board["columns"].get<int>();
  gearPrice_ = board["gearPrice"].get<int>();
  maxGearValue_ = board["maxGearValue"].get<int>();
  activeGearCount_ = board["activeGearCount"].get<int>();
  buyEnabled_ = board["buyEnabled"].is_boolean() && board["buyEnabled"].get<bool>();
  cells_ = ReadSlots(board["cells"]);
  bottom_ = ReadSlots(board["bottom"]);
  // Kept apart from store_, because an open store with no slots and a closed one both give an
  // empty list.
  storeOpen_ = board["store"].is_array();
  store_ = ReadSlots(board["store"]);
  if (!Ready()) {
    // Nothing to reason about yet: an empty grid.
    rows_ = columns_ = 0;
    cells_.clear();
  }
  Walk(levelIndex);
}

// The edge tests keep a step from wrapping into another row. With 4 rows of 5 columns, cell 15 is
// row 3, column 0: it gets 10 and 16, while 14, the end of the row above, is left out.
BoardReading::Around BoardReading::Neighbours(int cell) const {
  // The walk's order: up, down, left, right.
  Around out;
  const int row = cell / columns_;
  const int column = cell % columns_;
  if (row > 0) out.cells[out.count++] = cell - columns_;
  if (row + 1 < rows_) out.cells[out.count++] = cell + columns_;
  if (column > 0) out.cells[out.count++] = cell - 1;
  if (column + 1 < columns_) out.cells[out.count++] = cell + 1;
  return out;
}

// Walks depth first with a stack. Level 4 starts from both driving cells, level 3 from the first
// alone; a start that is empty or outside the grid is skipped, so an unready board ends with no
// marks.
void BoardReading::Walk(int levelIndex) {
  connected_.assign(cells_.size(), false);
  std::vector<int> starts = {kDrivingCell};
  if (levelIndex > 1 && levelIndex % 2 == 0) starts.push_back(kSecondDrivingCell);
  std::vector<int> todo;
  for (int start : starts)
    if (start < static_cast<int>(cells_.size()) && Occupied(start)) todo.push_back(start);
  while (!todo.empty()) {
    const int cell = todo.back();
    todo.pop_back();
    // A cell can be pushed by two neighbours before it is taken off, so it is checked again here.
    if (connected_[static_cast<size_t>(cell)]) continue;
    connected_[static_cast<size_t>(cell)] = true;
    for (int next : Neighbours(cell))
      if (Occupied(next) && !connected_[static_cast<size_t>(next)]) todo.push_back(next);
  }
}

// Needs a built grid, as columns_ is the divisor. With 5 columns, cell 7 is row 1, column 2 and
// the driver row 3, column 0, which makes 2 + 2 = 4.
int BoardReading::DistanceToDriver(int cell) const {
  return std::abs(cell / columns_ - kDrivingCell / columns_) + std::abs(cell % columns_ - kDrivingCell % columns_);
}

bool BoardReading::TouchesConnected(int cell) const {
  for (int next : Neighbours(cell))
    if (connected_[static_cast<size_t>(next)]) return true;
  return false;
}

std::vector<int> BoardReading::FreeCellsByPreference() const {
  std::vector<int> free;
  // Whether each cell touches the chain, read once rather than at every comparison.
  std::vector<char> touches(cells_.size(), 0);
  for (int cell = 0; cell < static_cast<int>(cells_.size()); ++cell)
    if (!Occupied(cell)) {
      free.push_back(cell);
      touches[static_cast<size_t>(cell)] = TouchesConnected(cell) ? 1 : 0;
    }
  // Touching the chain outweighs distance. Cells equal in both keep their ascending order, so the
  // same board gives the same list.
  std::stable_sort(free.begin(), free.end(), [&](int a, int b) {
    const bool ta = touches[static_cast<size_t>(a)] != 0;
    const bool tb = touches[static_cast<size_t>(b)] != 0;
    if (ta != tb) return ta;
    return DistanceToDriver(a) < DistanceToDriver(b);
  });
  return free;
}

std::vector<int> BoardReading::FreeBlocksByPreference() const {
  std::vector<std::pair<int, int>> blocks;  // (rank, top-left cell)
  // Both loops stop one short of the edge, so that the block's right and lower cells exist.
  for (int row = 0; row + 1 < rows_; ++row) {
    for (int column = 0; column + 1 < columns_; ++column) {
      const int cell = row * columns_ + column;
      const int block[4] = {cell, cell + 1, cell + columns_, cell + columns_ + 1};
      bool free = true;
      bool touches = false;
      int distance = 1000;
      for (int c : block) {
        free = free && !Occupied(c);
        touches = touches || TouchesConnected(c);
        distance = std::min(distance, DistanceToDriver(c));
      }
      // The 100 puts touching blocks first as long as distances stay below it: a touching block at
      // distance 3 ranks 3, a detached one at distance 1 ranks 101.
      if (free) blocks.emplace_back((touches ? 0 : 100) + distance, cell);
    }
  }
  std::stable_sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> out;
  for (const auto& b : blocks) out.push_back(b.second);
  return out;
}

// An empty slot, a plain 3 and a weapon whose name starts with "ca" read as ".,3,ca,|". The commas
// keep 1 and 0 apart from 10, and the bar keeps the three lists apart. Prices and the big and
// static flags are left out, so a change in those alone does not show.
std::string BoardReading::Signature() const {
  std::string text;
  auto add = [&text](const std::vector<SlotReading>& slots) {
    for (const SlotReading& slot : slots) {
      if (!slot.gear) {
        text += '.';
      } else if (!slot.gear->weapon.empty()) {
        text += slot.gear->weapon.substr(0, 2);
      } else {
        text += std::to_string(slot.gear->value);
      }
      text += ',';
    }
    text += '|';
  };
  add(cells_);
  add(bottom_);
  add(store_);
  return text;
}

}  // namespace autoplay
