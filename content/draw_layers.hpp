#pragma once
// What covers what on the game's screen: one rule for every scene, from the
// bottom up.
//
//   1. the world: scenery, the board and its gears, fighters, thrown weapons
//   2. the world's interface: health bars, fill pictures, the values on gears,
//      the texts that rise from hits
//   3. panels: the head-up display, the buy button, the card, pause, win and
//      lose panels, and the gear store (a panel standing in the world, so that
//      its gears can be dragged out onto the board)
//   4. tutorial hints
//   5. the pointer icon
//
// World renderers take the sorting layer of their step (1 to 3); within a
// layer their sorting orders and then their depth decide. Screen canvases draw
// over the whole world and take the sort order of their step (3 to 5).

namespace content::draw_layers {

// Sorting layers of renderers in the world.
inline constexpr int kWorld = 0;
inline constexpr int kWorldInterface = 1;
inline constexpr int kWorldPanel = 2;

// Sort orders of the screen canvases.
inline constexpr int kHudCanvas = 0;
inline constexpr int kPanelCanvas = 10;
inline constexpr int kHintCanvas = 20;
inline constexpr int kPointerCanvas = 30;

}  // namespace content::draw_layers
