#pragma once
// Which weapon a weapon gear fields and the player character throws: its row in
// the weapon table (content/data/weapons.json), which also gives its name, and
// whether it explodes. The weapons the game began with are named here, in the
// table's order; a weapon added to the table needs no name here.

#include <cstdint>

enum class WeaponType : int32_t { Axe = 0, Sword = 1, DoubleAxe = 2, Hammer = 3, Bomb = 4, Sword2 = 5 };
