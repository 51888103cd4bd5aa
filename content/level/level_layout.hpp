#pragma once
// Where things stand in the level scene, in world units. The main camera looks
// along +z and shows 19 units from top to bottom, from y = 8 down to y = -11:
// the battlefield fills the upper part (y > 0), the board the lower part (y < 0).

namespace content::level_layout {

inline constexpr float kCameraZ = -10.0f;
inline constexpr float kCameraY = -1.5f;
inline constexpr float kCameraHalfHeight = 9.5f;  // orthographic size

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

// Board: the cells area below the battlefield. The board stands a little in front
// of the battlefield, so that a gear held up while dragged (at z = -3) is nearest
// to the cell it is seen over.
inline constexpr float kBoardTopY = -0.5f;
inline constexpr float kBoardBottomY = -11.0f;
inline constexpr float kBoardY = -2.2f;
inline constexpr float kBoardZ = -1.2f;
// The gear store opens over the battlefield, between waves.
inline constexpr float kGearStoreY = 3.6f;
inline constexpr float kGearStoreZ = -4.0f;

}  // namespace content::level_layout
