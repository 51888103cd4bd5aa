#pragma once
// The level's collision layers and which of them meet. Each kind of collider
// has its own, so that the physics never tests the pairs the game has no use
// for: thrown weapons pass through each other and the player character, gear
// teeth through each other (a gear turns its neighbour when a tooth meets the
// neighbour's own sphere), and the drag backdrop, there only for the pointer's
// ray, meets nothing. Ray casts and overlap queries see every layer.

#include "engine/engine.hpp"

namespace content::collision_layers {

// 3D, the board.
inline constexpr int kGear = 1;       // a gear's own sphere
inline constexpr int kGearTeeth = 2;  // its teeth
inline constexpr int kTrash = 3;
inline constexpr int kBackdrop = 4;   // what the drag ray meets behind everything

// 2D, the battlefield.
inline constexpr int kWeapon = 1;
inline constexpr int kEnemy = 2;
inline constexpr int kPlayer = 3;

// Sets the filters of both physics worlds of the engine.
void SetUp(engine::Engine& engine);

}  // namespace content::collision_layers
