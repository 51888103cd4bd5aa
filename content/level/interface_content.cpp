// The interface: the screen canvas with the captions, the buy button, the wave
// progress bar, the pause, win and lose panels, the card panel and the gear store
// panel; and the managers behind them (UIManager, TutorialManager, AudioManager).
//
// The interface issue (16) builds all of it here; the level plays without it.

#include "level/level_scene.hpp"

namespace content {

void BuildInterface(LevelParts& /*parts*/) {}

}  // namespace content
