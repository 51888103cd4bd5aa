#pragma once
// The board as the snapshot shows it, read into plain values the bot can reason
// about: which cells hold what, which of them hang together with the driving
// gear, and where a gear would best go next.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace autoplay {

struct GearReading {
  int value = 0;       // plain gears: 1 to 10; 0 for weapon and initial gears
  std::string weapon;  // empty unless a weapon gear
  bool big = false;
  bool fixed = false;  // a static gear: never moves or merges
  bool initial = false;

  bool IsPlain() const { return weapon.empty() && !initial; }
  bool IsMovablePlain() const { return IsPlain() && !fixed; }
};

struct SlotReading {
  std::string place;
  std::optional<GearReading> gear;
  int price = 0;  // store slots
  bool affordable = false;
};

class BoardReading {
 public:
  // The cell the walk of connected gears starts from, and the second start of
  // even levels above the first.
  static constexpr int kDrivingCell = 15;
  static constexpr int kSecondDrivingCell = 17;

  // Reads the snapshot's "board"; `levelIndex` says where the walk starts.
  BoardReading(const nlohmann::json& board, int levelIndex);

  // False until the grid has been built (the board's first frame).
  bool Ready() const { return rows_ > 0 && columns_ > 0 && static_cast<int>(cells_.size()) == rows_ * columns_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  const std::vector<SlotReading>& Cells() const { return cells_; }
  const std::vector<SlotReading>& Bottom() const { return bottom_; }
  const std::vector<SlotReading>& Store() const { return store_; }
  bool StoreOpen() const { return storeOpen_; }
  bool BuyEnabled() const { return buyEnabled_; }
  // Gears of this value merge no further.
  int MaxGearValue() const { return maxGearValue_; }
  int GearPrice() const { return gearPrice_; }
  int ActiveGearCount() const { return activeGearCount_; }

  bool Occupied(int cell) const { return cells_[static_cast<size_t>(cell)].gear.has_value(); }
  // Cells reached from the driving cells through orthogonally neighbouring
  // occupied cells, as the game counts its active gears.
  const std::vector<bool>& Connected() const { return connected_; }
  // Steps between a cell and the driving cell along rows and columns.
  int DistanceToDriver(int cell) const;
  // Free cells next to the connected gears, nearest to the driving cell first;
  // every other free cell after them, also nearest first.
  std::vector<int> FreeCellsByPreference() const;
  // Top-left cells of free 2 x 2 blocks, those touching the connected gears
  // first, nearest first.
  std::vector<int> FreeBlocksByPreference() const;
  // A short text of what stands where, to tell whether an action changed anything.
  std::string Signature() const;

 private:
  // At most four cells, in the walk's order; no list is made for them.
  struct Around {
    int cells[4];
    int count = 0;
    const int* begin() const { return cells; }
    const int* end() const { return cells + count; }
  };
  Around Neighbours(int cell) const;
  void Walk(int levelIndex);
  bool TouchesConnected(int cell) const;

  int rows_ = 0;
  int columns_ = 0;
  int gearPrice_ = 0;
  int maxGearValue_ = 0;
  int activeGearCount_ = 0;
  bool buyEnabled_ = false;
  bool storeOpen_ = false;
  std::vector<SlotReading> cells_;
  std::vector<SlotReading> bottom_;
  std::vector<SlotReading> store_;
  std::vector<bool> connected_;
};

}  // namespace autoplay
