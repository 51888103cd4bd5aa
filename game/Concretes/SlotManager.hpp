#pragma once
// The board: the grid of cells, the bottom slots and the store slots, and the
// buy-gear button's state.
//
// This is the narrow face the game controller calls; the board issue (13) fills
// in the board behind it. Until an instance is in the scene, the controller skips
// the call.

#include "Quenvale/Abstracts/Patterns/SceneSingleton.hpp"
#include "engine/routine.hpp"

class SlotManager : public Quenvale::Abstracts::Patterns::SceneSingleton<SlotManager> {
 public:
  void OnCreated() override { SetSingleton(this); }

  // Timed routine, started on the board after every coin change: after a short
  // wait the buy-gear button is made usable or not from the balance and the free
  // bottom slots.
  engine::Routine WaitBeforeCheckForEmptyBottomSlot();

  // Buying and the gear store.
  void CreateGear();
  void CreateGearStore();
  void DisableGearStore();
  void CheckForFightButton();

 protected:
  void SetSingleton(SlotManager* instance) override { SetInstance(instance); }
};
