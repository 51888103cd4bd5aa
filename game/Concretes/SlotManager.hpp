#pragma once
// The board: builds the 6 x 6 grid of cells on its first frame, tilted toward the
// player, places the gears a level starts with (the axe beside the initial gear's
// cell and, from level 3 on, static gears and extra initial gears), owns the
// bottom row that receives bought gears and the gear store's slots, and answers
// the searches that drops and merges need: the nearest free cell, the nearest
// gear, the nearest free 2 x 2 block and the first free bottom slot. It also
// keeps the count of gears connected to the initial gear, which sets how fast
// the weapon gears fill.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "Concretes/WeaponType.hpp"
#include "Quenvale/Abstracts/Patterns/SceneSingleton.hpp"
#include "engine/engine.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"
#include "engine/routine.hpp"

namespace engine {
class Material;
}
class GearBase;
class Slot;
class TutorialManager;

class SlotManager : public Quenvale::Abstracts::Patterns::SceneSingleton<SlotManager> {
 public:
  // Four grid cells forming a free 2 x 2 block, nearest first.
  using SlotBlock = std::array<Slot*, 4>;

  // Editor values.
  void SetInitialGear(engine::Template initialGear) { _initialGear = std::move(initialGear); }
  void SetSlotPrefab(engine::Template slotPrefab) { _slotPrefab = std::move(slotPrefab); }
  void SetBottomSlots(const std::vector<Slot*>& bottomSlots);
  void SetGearPrefab(engine::Template gearPrefab) { _gearPrefab = std::move(gearPrefab); }
  void SetWeaponGearAxePrefab(engine::Template axe) { _weaponGearAxePrefab = std::move(axe); }
  void SetWeaponGears(std::vector<engine::Template> weaponGears) { _weaponGears = std::move(weaponGears); }
  void SetGearStore(engine::SceneObject* gearStore) { _gearStore = gearStore; }
  void SetGearStoreSlots(const std::vector<Slot*>& storeSlots);
  void SetGearMaterials(std::vector<std::shared_ptr<engine::Material>> materials) { _gearMaterials = std::move(materials); }
  void SetStaticGearMaterial(std::shared_ptr<engine::Material> material) { _staticGearMaterial = std::move(material); }
  void SetRows(int32_t rows) { _rows = rows; }
  void SetSlotSpacing(float spacing) { _slotSpacing = spacing; }

  // Lifecycle.
  void OnCreated() override;
  void OnFirstFrame() override;

  // --- read-only values ---
  const std::set<WeaponType>& ActiveWeaponTypes() const { return _activeWeaponTypes; }
  const std::vector<std::shared_ptr<engine::Material>>& GearMaterials() const { return _gearMaterials; }
  const std::shared_ptr<engine::Material>& StaticGearMaterial() const { return _staticGearMaterial; }
  int32_t ActiveGearCount() const { return _activeGearCount; }
  // Whether the weapon-gear walk can ever reach grid cell `index`: it goes down
  // only from the cells above the last two rows, so the last row never counts.
  static bool CellCanCount(int32_t index);
  // Whether the last weapon-gear walk reached grid cell `index`: its gear counts.
  bool IsSlotVisited(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < _visitedSlots.size() && _visitedSlots[static_cast<size_t>(index)];
  }
  int32_t Rows() const { return _rows; }
  int32_t Columns() const { return _columns; }
  float SlotSpacing() const { return _slotSpacing; }
  int32_t LevelIndex() const { return _levelIndex; }
  int32_t GearPrice() const { return _gearPrice; }
  // The board's slots, for the store, the buy button and observers.
  std::vector<Slot*> GridSlots() const { return Live(_gridSlots); }
  std::vector<Slot*> BottomSlots() const { return Live(_bottomSlots); }
  std::vector<Slot*> GearStoreSlots() const { return Live(_gearStoreSlots); }
  Slot* GridSlot(int32_t index) const;
  engine::SceneObject* GearStore() const { return _gearStore.Get(); }
  const engine::Template& GearPrefab() const { return _gearPrefab; }
  const std::vector<engine::Template>& WeaponGears() const { return _weaponGears; }
  const engine::Vector3& GearStartPosition() const { return _gearStartPosition; }

  // --- searches ---
  // The nearest slot within reach that is free or already holds `gear`: grid
  // slots, then (with `includeBottomSlots`, once the tutorial is over) bottom
  // slots. During the tutorial only grid slot 13 is accepted.
  Slot* FindNearestEmptySlot(const GearBase* gear, bool includeBottomSlots) const;
  // The gear of the nearest occupied slot within reach that does not hold
  // `gear`; none when that slot is an initial gear's cell.
  GearBase* FindNearestGear(const GearBase* gear, bool includeBottomSlots) const;
  // Four free grid cells forming a 2 x 2 block, nearest first, or none.
  std::optional<SlotBlock> FindNearestEmptySlots(const GearBase* gear) const;
  // Position in the bottom row of the first free bottom slot, or -1.
  int32_t GetFirstEmptyBottomSlot() const;
  // Starts a run of the buy-button check.
  void CheckForEmptyBottomSlot();
  // Timed routine: after a short wait the buy-gear button is made usable or not
  // from the balance and the free bottom slots.
  engine::Routine WaitBeforeCheckForEmptyBottomSlot();

  // --- buying gears and the gear store ---
  // Buys a plain gear into the first free bottom slot; each purchase raises the
  // price by 10 for the rest of the level. Nothing happens with no free slot.
  void CreateGear();
  // Fills the store slots with new offers and scales the store in.
  void CreateGearStore();
  void DisableGearStore();
  // Makes the store's fight button pulse when nothing left in the store is affordable.
  void CheckForFightButton();
  // Gears bought with the buy button in this scene, and where the last one went
  // and what it cost, for observers.
  int32_t BuyGearCount() const { return _buyGearCount; }
  int32_t LastBoughtGearPrice() const { return _lastBoughtGearPrice; }
  int32_t LastBoughtGearSlot() const { return _lastBoughtGearSlot; }

  // --- the gears connected to the initial gear ---
  void StartWeaponGearCheck();
  void CheckForWeaponGear(Slot* slot);
  // The first occupied neighbour of a grid cell (left, right, above, below), or none.
  Slot* NeigborHasGear(Slot* slot) const;

 protected:
  void SetSingleton(SlotManager* instance) override { SetInstance(instance); }

 private:
  static std::vector<Slot*> Live(const std::vector<engine::Ref<Slot>>& slots);
  bool IsTutorialFinished() const;
  bool IsGridSlot(const Slot* slot) const;
  // Applies the neighbour rule of the walk: calls `visit` on each occupied
  // neighbour of grid cell `index` in order until it answers true.
  template <typename F>
  void ForEachOccupiedNeighbour(int32_t index, F&& visit) const;

  void CreateSlots();
  void CreateStaticGear(Slot* newSlot, int32_t gearValue);
  void CreateExtraInitialGear(Slot* newSlot);
  void CreateStartingAxe(Slot* newSlot);
  void ApplySpecialCell(int32_t row, int32_t column, Slot* slot);

  engine::Template _initialGear;
  engine::Template _slotPrefab;
  std::vector<engine::Ref<Slot>> _bottomSlots;
  engine::Template _gearPrefab;
  engine::Template _weaponGearAxePrefab;
  std::vector<engine::Template> _weaponGears;
  engine::Ref<engine::SceneObject> _gearStore;
  std::vector<engine::Ref<Slot>> _gearStoreSlots;
  std::vector<std::shared_ptr<engine::Material>> _gearMaterials;
  std::shared_ptr<engine::Material> _staticGearMaterial;
  int32_t _rows = 6;
  int32_t _columns = 6;
  float _slotSpacing = 1.15f;
  std::vector<engine::Ref<Slot>> _gridSlots;
  std::vector<engine::Template> _weaponGearList;
  // Cells walked in the current count, by grid index.
  std::vector<uint8_t> _visitedSlots;
  std::set<WeaponType> _activeWeaponTypes;
  engine::WaitSeconds _emptyBottomCheckWaitTime{0.1f};
  engine::Ref<TutorialManager> _tutorialManager;
  engine::Vector3 _gearStartPosition{0.0f, 0.0f, -0.5f};
  int32_t _gearPrice = 10;
  int32_t _activeGearCount = 0;
  int32_t _buyGearCount = 0;
  int32_t _lastBoughtGearPrice = 0;
  int32_t _lastBoughtGearSlot = -1;
  int32_t _levelIndex = 0;
  float _initialGearZ = -0.45f;
  float _gearStoreOpenTime = 0.5f;
};
