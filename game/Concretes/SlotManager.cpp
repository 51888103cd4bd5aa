#include "Concretes/SlotManager.hpp"

// The board behind this arrives with the board issue (13).
engine::Routine SlotManager::WaitBeforeCheckForEmptyBottomSlot() { co_return; }
