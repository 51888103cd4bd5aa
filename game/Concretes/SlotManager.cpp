#include "Concretes/SlotManager.hpp"

// The board behind this arrives with the board issue (13).
engine::Routine SlotManager::WaitBeforeCheckForEmptyBottomSlot() { co_return; }
void SlotManager::CreateGear() {}
void SlotManager::CreateGearStore() {}
void SlotManager::DisableGearStore() {}
void SlotManager::CheckForFightButton() {}
