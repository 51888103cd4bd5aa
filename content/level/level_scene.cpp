/*
 * Gives the engine a named scene whose builder passes one shared LevelParts through the four part
 * builders.
 */
#include "level/level_scene.hpp"

#include "game_scenes.hpp"

namespace content {

engine::SceneDefinition LevelScene() {
  return {kLevelSceneName, [](engine::Engine& e) {
            LevelParts parts{e};
            BuildFlow(parts);
            BuildBattlefield(parts);
            BuildBoard(parts);
            BuildInterface(parts);
          }};
}

}  // namespace content
