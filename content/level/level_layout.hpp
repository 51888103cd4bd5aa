#pragma once
// Where things stand in the level scene, in world units. The main camera looks
// along +z at the origin and shows 16 units from top to bottom: the battlefield
// fills the upper half (y > 0), the board the lower half (y < 0).

namespace content::level_layout {

inline constexpr float kCameraZ = -10.0f;
inline constexpr float kCameraHalfHeight = 8.0f;  // orthographic size

// Battlefield: the ground line the soldiers stand on, the player character's
// place, and the spawn point just past the right edge of the screen.
inline constexpr float kGroundY = 2.0f;
inline constexpr float kPlayerX = -2.5f;
inline constexpr float kSpawnPointX = 5.5f;
// Weapons thrown with no enemy in range land on the ground this far ahead.
inline constexpr float kDefaultTargetDistance = 4.0f;

// Scenery: two pieces of one length each, laid end to end; one move scrolls half
// a length, so a wave interval (to the chest and on) scrolls one whole length.
inline constexpr float kSceneryLength = 20.0f;
inline constexpr float kSceneryY = 4.0f;
// The card chest stands ahead of the character where the scenery stops.
inline constexpr float kChestX = 1.0f;
// The store chests sit on the scenery pieces so that they stop just ahead of the
// character on the moves after waves 3 and 6.
inline constexpr float kStoreChestLocalX = kSceneryLength * 0.5f + kChestX;

// Board: the cells area below the battlefield.
inline constexpr float kBoardTopY = -0.5f;
inline constexpr float kBoardBottomY = -7.5f;

}  // namespace content::level_layout
