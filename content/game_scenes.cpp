#include "game_scenes.hpp"

#include "level/level_scene.hpp"
#include "loading/loading_scene.hpp"

namespace content {

std::vector<engine::SceneDefinition> GameBuildList() { return {LoadingScene(), LevelScene()}; }

}  // namespace content
