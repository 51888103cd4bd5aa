#pragma once
// The kind of a slot: a cell of the board's grid, one of the bottom row that
// receives bought gears, or one of the gear store's.

#include <cstdint>

enum class SlotType : int32_t { GridSlot = 0, BottomSlot = 1, StoreSlot = 2 };
