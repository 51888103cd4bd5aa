/*
 * Builds the board's grid, seats the gears a level starts with, and answers where a dragged gear
 * can land or merge. Grid slots are stored row by row, and a slot's index is its position in that
 * list, which the searches, the special cells and the neighbour walk all rely on. After the board
 * is built, a walk over touching occupied cells starts at the initial gear and gathers the
 * connected gear count and weapon types. The bottom row takes part in the searches but not in the
 * walk.
 */
#include "Concretes/SlotManager.hpp"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>
#include <utility>

#include "Concretes/GameManager.hpp"
#include "Concretes/GearBase.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/TutorialManager.hpp"
#include "Concretes/UIManager.hpp"
#include "Concretes/WeaponGear.hpp"
#include "engine/render.hpp"
#include "engine/time.hpp"

namespace {
// Only slots nearer than this take part in a search.
constexpr float kSearchReach = 10.0f;
// The walk goes down only from these cells.
constexpr int32_t kLastCellWithCellBelow = 23;
// With six columns, cell 15 is row 2, column 3, the cell that ApplySpecialCell blocks on every
// level.
constexpr int32_t kInitialGearCell = 15;
// Row 2, column 5 with six columns, where level index 4 gets its extra initial gear.
constexpr int32_t kSecondStartCell = 17;
// Row 2, column 1 with six columns, the one cell FindNearestEmptySlot accepts until the tutorial
// is finished.
constexpr int32_t kTutorialCell = 13;
}  // namespace

void SlotManager::OnCreated() {
  SetSingleton(this);
  engine::Time::SetTargetFrameRate(60);
}

void SlotManager::OnFirstFrame() {
  // Comes first because the connection check started below looks its cells up in the grid.
  CreateSlots();
  CallAfter(0.1f, [this] { StartWeaponGearCheck(); });
  if (UIManager* ui = UIManager::Instance()) ui->UpdateGearPriceText(_gearPrice);
  StartRoutine(WaitBeforeCheckForEmptyBottomSlot());
  _weaponGearList = _weaponGears;
  // Until this is set, IsTutorialFinished answers true. The routine started above asks only after
  // its wait, when the manager is known.
  _tutorialManager = TutorialManager::Instance();
}

void SlotManager::SetBottomSlots(const std::vector<Slot*>& bottomSlots) {
  _bottomSlots.assign(bottomSlots.begin(), bottomSlots.end());
}

void SlotManager::SetGearStoreSlots(const std::vector<Slot*>& storeSlots) {
  _gearStoreSlots.assign(storeSlots.begin(), storeSlots.end());
}

// Drops slots whose object is gone, so a position in the result can differ from the position in
// the source list.
std::vector<Slot*> SlotManager::Live(const std::vector<engine::Ref<Slot>>& slots) {
  std::vector<Slot*> out;
  out.reserve(slots.size());
  for (const auto& slot : slots)
    if (slot) out.push_back(slot.Get());
  return out;
}

// Gives null for an index outside the grid, which lets the neighbour walk pass -1 for a missing
// neighbour.
Slot* SlotManager::GridSlot(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(_gridSlots.size())) return nullptr;
  return _gridSlots[static_cast<size_t>(index)].Get();
}

bool SlotManager::IsTutorialFinished() const {
  const TutorialManager* tutorial = _tutorialManager.Get();
  return !tutorial || tutorial->IsTutorialFinished();
}

bool SlotManager::IsGridSlot(const Slot* slot) const {
  if (!slot) return false;
  const int32_t i = slot->SlotIndex();
  // Compares the slot itself and not just its index, as a bottom or store slot may carry an index
  // that also exists in the grid.
  return GridSlot(i) == slot;
}

// --- the board start ---

void SlotManager::CreateSlots() {
  // The level index must be known before the loop, since ApplySpecialCell chooses its cells by it.
  const GameManager* game = GameManager::Instance();
  _levelIndex = game ? game->LevelIndex() : 0;
  engine::Transform& board = transform();
  const float s = _slotSpacing;
  const float columns = static_cast<float>(_columns);
  const float rows = static_cast<float>(_rows);
  for (int32_t row = 0; row < _rows; ++row) {
    for (int32_t column = 0; column < _columns; ++column) {
      // Laid out around the board's own origin, before the board is tilted.
      const engine::Vector3 local{s * 0.5f - s * columns * 0.5f + s * static_cast<float>(column),
                                  s * rows * 0.5f - s * 0.5f - s * static_cast<float>(row) - 2.0f, 0.0f};
      engine::SceneObject& object =
          *engine().Instantiate(_slotPrefab, board.TransformPoint(local), engine::math::Identity());
      object.SetName("GridSlot_" + std::to_string(row * _columns + column));
      Slot* slot = object.GetComponent<Slot>().Get();
      // Equals row * columns + column, because slots are added row by row: row 2, column 3 of six
      // columns gives 15.
      slot->SetSlotIndex(static_cast<int32_t>(_gridSlots.size()));
      _gridSlots.emplace_back(slot);
      // Must come before ApplySpecialCell: an extra initial gear copies the slot's local position,
      // which matches its own only when both are children of the board.
      object.transform().SetParent(&board, true);
      ApplySpecialCell(row, column, slot);
    }
  }
  // One mark per grid slot, indexed by slot index in CheckForWeaponGear.
  _visitedSlots.assign(_gridSlots.size(), 0);
  // Tilted last, so that the slots and gears already parented to the board tilt with it.
  board.SetEulerAngles({15.0f, 0.0f, 0.0f});
}

// Gives a cell its starting content, with at most one branch taken per cell. Rows and columns
// count from 0. From level index 5 on, the layout repeats every three levels: level 5 puts static
// gears at the corners (0, 0) with value 3 and (5, 5) with value 5, while level 7 puts one of
// value 5 at (5, 4) and an extra initial gear at (2, 0).
void SlotManager::ApplySpecialCell(int32_t row, int32_t column, Slot* slot) {
  const int32_t level = _levelIndex;
  const int32_t mod = level % 3;
  const bool late = level >= 5;
  if (row == 2 && column == 2) CreateStartingAxe(slot);
  else if (row == 2 && column == 3) slot->SetFull();
  else if (row == 5 && column == 0 && level == 3) CreateStaticGear(slot, -1);
  else if (row == 0 && column == 5 && level == 3) CreateStaticGear(slot, -1);
  else if (row == 2 && column == 5 && level == 4) CreateExtraInitialGear(slot);
  else if (row == 0 && column == 0 && late && mod == 2) CreateStaticGear(slot, level - 2);
  else if (row == 5 && column == 5 && late && mod == 2) CreateStaticGear(slot, level);
  else if (row == 5 && column == 2 && late && mod == 0) CreateStaticGear(slot, level - 2);
  else if (row == 0 && column == 4 && late && mod == 0) CreateStaticGear(slot, -1);
  else if (row == 5 && column == 4 && late && mod == 1) CreateStaticGear(slot, level - 2);
  else if (row == 2 && column == 0 && late && mod == 1) CreateExtraInitialGear(slot);
}

void SlotManager::CreateStartingAxe(Slot* newSlot) {
  engine::SceneObject& object = *engine().Instantiate(_weaponGearAxePrefab, &newSlot->transform());
  object.transform().SetLocalScale(engine::Vector3(1.0f));
  object.transform().SetLocalPosition(_gearStartPosition);
  if (GearBase* gear = object.GetComponent<GearBase>().Get()) gear->SetSlot(newSlot, false, false);
}

void SlotManager::CreateStaticGear(Slot* newSlot, int32_t gearValue) {
  engine::SceneObject& object = *engine().Instantiate(_gearPrefab, &newSlot->transform());
  object.transform().SetLocalScale(engine::Vector3(1.0f));
  object.transform().SetLocalPosition(_gearStartPosition);
  GearBase* gear = object.GetComponent<GearBase>().Get();
  if (!gear) return;
  // A value of 0 or less means the level index, so -1 on level 3 gives a gear of value 3. The next
  // line caps the result at the largest gear value.
  int32_t value = gearValue > 0 ? gearValue : _levelIndex;
  if (value >= GearBase::MaxGearValue()) value = GearBase::MaxGearValue();
  gear->SetGearValue(value, false);
  gear->SetSlot(newSlot, false, false);
  // This and the merge flag below fix the gear in place for the level: it is neither dragged nor
  // merged.
  gear->SetMovable(false);
  gear->SetMergeble(false);
  gear->SetStaticGearColor(_staticGearMaterial);
}

// The gear becomes a child of the board, not of the slot, and the slot is only blocked. Its
// ChildGear stays null, which the searches and the walk have to expect.
void SlotManager::CreateExtraInitialGear(Slot* newSlot) {
  engine::SceneObject& object = *engine().Instantiate(_initialGear, &transform());
  const engine::Vector3 slotPosition = newSlot->transform().LocalPosition();
  object.transform().SetLocalPosition({slotPosition.x, slotPosition.y, _initialGearZ});
  newSlot->SetFull();
}

// --- searches ---

Slot* SlotManager::FindNearestEmptySlot(const GearBase* gear, bool includeBottomSlots) const {
  if (!gear) return nullptr;
  const engine::Vector3 p = gear->transform().Position();
  float best = kSearchReach;
  Slot* result = nullptr;
  auto consider = [&](Slot* slot) {
    if (!slot || !(slot->IsEmpty() || slot->IsSameGear(gear))) return;
    const float d = glm::distance(p, slot->transform().Position());
    if (d < best) {
      best = d;
      result = slot;
    }
  };
  for (const auto& slot : _gridSlots) consider(slot.Get());
  if (IsTutorialFinished()) {
    if (includeBottomSlots)
      for (const auto& slot : _bottomSlots) consider(slot.Get());
  } else if (result && result->SlotIndex() != kTutorialCell) {
    // During the tutorial a nearest cell other than the tutorial cell gives no result at all; the
    // search does not fall back to the tutorial cell further away.
    result = nullptr;
  }
  return result;
}

GearBase* SlotManager::FindNearestGear(const GearBase* gear, bool includeBottomSlots) const {
  if (!gear) return nullptr;
  const engine::Vector3 p = gear->transform().Position();
  float best = kSearchReach;
  GearBase* result = nullptr;
  // Distance is updated even for a blocked cell without a gear, so a gear behind it cannot win: a
  // blocked cell at 0.4 and a gear at 0.9 give null.
  auto consider = [&](const Slot* slot) {
    if (!slot || slot->IsEmpty() || slot->IsSameGear(gear)) return;
    const float d = glm::distance(p, slot->transform().Position());
    if (d < best) {
      best = d;
      // A blocked cell (an initial gear's) is nearest: nothing to merge with.
      result = slot->ChildGear();
    }
  };
  for (const auto& slot : _gridSlots) consider(slot.Get());
  if (includeBottomSlots)
    for (const auto& slot : _bottomSlots) consider(slot.Get());
  return result;
}

// Finds room for a gear that covers two by two cells. Only the four nearest free cells are tried,
// the gear's own included; if they do not form a square there is no result, even when a free
// square lies further off.
std::optional<SlotManager::SlotBlock> SlotManager::FindNearestEmptySlots(const GearBase* gear) const {
  if (!gear) return std::nullopt;
  const engine::Vector3 p = gear->transform().Position();
  std::vector<std::pair<Slot*, float>> candidates;
  candidates.reserve(_gridSlots.size());
  for (const auto& ref : _gridSlots) {
    Slot* slot = ref.Get();
    if (!slot || !(slot->IsEmpty() || slot->IsSameGear(gear))) continue;
    const float d = glm::distance(p, slot->transform().Position());
    if (d < kSearchReach) candidates.emplace_back(slot, d);
  }
  if (candidates.size() < 4) return std::nullopt;
  // A stable sort keeps grid order among cells at equal distance, so the same position gives the
  // same four cells.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  SlotBlock block{candidates[0].first, candidates[1].first, candidates[2].first, candidates[3].first};
  // The shape test needs index order, but the caller gets the block in order of distance, nearest
  // first, hence the copy. With six columns, 8, 9, 14, 15 pass, while 5, 6, 11, 12 fit the index
  // steps but are refused because 5 is in the last column.
  SlotBlock byIndex = block;
  std::sort(byIndex.begin(), byIndex.end(), [](const Slot* a, const Slot* b) { return a->SlotIndex() < b->SlotIndex(); });
  const int32_t s0 = byIndex[0]->SlotIndex();
  const int32_t s1 = byIndex[1]->SlotIndex();
  const int32_t s2 = byIndex[2]->SlotIndex();
  const int32_t s3 = byIndex[3]->SlotIndex();
  // Four cells in two rows of two; a top-left cell in the last column would wrap
  // round the board's edge onto the next row.
  if (s1 != s0 + 1 || s3 != s2 + 1 || s2 != s0 + _columns || s0 % _columns == _columns - 1) return std::nullopt;
  return block;
}

// The result is a position in the bottom slot list, not a slot index; -1 means that no slot is
// free.
int32_t SlotManager::GetFirstEmptyBottomSlot() const {
  for (size_t i = 0; i < _bottomSlots.size(); ++i)
    if (const Slot* slot = _bottomSlots[i].Get(); slot && slot->IsEmpty()) return static_cast<int32_t>(i);
  return -1;
}

void SlotManager::CheckForEmptyBottomSlot() { StartRoutine(WaitBeforeCheckForEmptyBottomSlot()); }

engine::Routine SlotManager::WaitBeforeCheckForEmptyBottomSlot() {
  co_await _emptyBottomCheckWaitTime;
  const int32_t i = GetFirstEmptyBottomSlot();
  // Until the tutorial is finished the buy button is left as it stands.
  if (!IsTutorialFinished()) co_return;
  const GameManager* game = GameManager::Instance();
  UIManager* ui = UIManager::Instance();
  // Buying needs both enough coins for the gear price and a free bottom slot to receive the gear.
  if (game && ui) ui->ToggleGearBuyButton(game->Coin() >= _gearPrice && i != -1);
}

// --- the gears connected to the initial gear ---

void SlotManager::StartWeaponGearCheck() {
  std::fill(_visitedSlots.begin(), _visitedSlots.end(), 0);
  _activeWeaponTypes.clear();
  _activeGearCount = 0;
  CheckForWeaponGear(GridSlot(kInitialGearCell));
  // Level indices 2, 4, 6 and so on get the second start; 0 and the odd ones do not.
  if (_levelIndex > 1 && _levelIndex % 2 == 0) CheckForWeaponGear(GridSlot(kSecondStartCell));
}

template <typename F>
void SlotManager::ForEachOccupiedNeighbour(int32_t i, F&& visit) const {
  // Tries left, right, up, then down, and stops as soon as `visit` returns true. The edge tests
  // keep a step from wrapping onto another row: cell 12 is in column 0, so it has no left
  // neighbour and tries 13, 6 and 18. Slots blocked without a gear count as occupied.
  const int32_t column = i % 6;
  const int32_t neighbours[4] = {column != 0 ? i - 1 : -1, column != 5 ? i + 1 : -1, i >= 6 ? i - 6 : -1,
                                 i <= kLastCellWithCellBelow ? i + 6 : -1};
  for (int32_t n : neighbours) {
    Slot* neighbour = GridSlot(n);
    if (neighbour && !neighbour->IsEmpty() && visit(neighbour)) return;
  }
}

// Cells 24 to 29 can be entered from the row above, but the walk does not go down from them, so 29
// is the last cell that can count.
bool SlotManager::CellCanCount(int32_t index) { return index >= 0 && index <= kLastCellWithCellBelow + 6; }

void SlotManager::CheckForWeaponGear(Slot* slot) {
  if (!IsGridSlot(slot)) return;
  const auto index = static_cast<size_t>(slot->SlotIndex());
  if (_visitedSlots[index]) return;
  // Marked before the neighbours are visited; otherwise two touching cells would call each other
  // without end.
  _visitedSlots[index] = 1;
  if (const GearBase* gear = slot->ChildGear()) {
    if (!gear->IsWeaponGear()) {
      // A plain gear adds its value, a weapon gear adds 1 for each new type. Gears of value 2 and
      // 3 with one axe give 2 + 3 + 1 = 6. A weapon gear seated in four cells is met four times
      // but counts once, as does a second gear of the same type.
      _activeGearCount += gear->GearValue();
    } else if (_activeWeaponTypes.insert(static_cast<const WeaponGear*>(gear)->GearWeaponType()).second) {
      _activeGearCount += 1;
    }
  }
  // Runs for a slot without a gear too, so the walk passes through blocked cells to the gears
  // beyond them.
  ForEachOccupiedNeighbour(slot->SlotIndex(), [this](Slot* neighbour) {
    CheckForWeaponGear(neighbour);
    return false;
  });
}

// Gives the first occupied neighbour in the order left, right, up, down, or null. The slot
// returned may be one that is blocked without a gear.
Slot* SlotManager::NeigborHasGear(Slot* slot) const {
  if (!IsGridSlot(slot)) return nullptr;
  Slot* found = nullptr;
  ForEachOccupiedNeighbour(slot->SlotIndex(), [&found](Slot* neighbour) {
    found = neighbour;
    return true;
  });
  return found;
}
