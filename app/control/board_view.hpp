#pragma once
// How the control interface names the board's places and finds what is on them,
// shared by the snapshot's board part and the drag resolver.

#include <string>

#include "control/targets.hpp"

class GearBase;
class Slot;
class SlotManager;

namespace control {

// "cell:N", "bottom:N" or "store:N" for a slot of the board; empty for none.
std::string PlaceName(const SlotManager& board, const Slot* slot);
// The slot a place names, or nullptr (also for the trash and for indices past the end).
Slot* SlotAt(const SlotManager& board, const Place& place);

}  // namespace control
