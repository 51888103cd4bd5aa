#pragma once
// The level scene, built in parts, each in its own file:
//
//   level_scene.cpp          the build order below
//   flow_content.cpp         game controller, enemy spawner, scenery pieces, chests
//   battlefield_content.cpp  the player character's stand, the spawn point, the
//                            enemy templates (one per row of the enemy table)
//   board_content.cpp        the main camera, the cells area, the board
//   interface_content.cpp    the canvas, captions, panels, cards, tutorial, audio
//
// Every part is built before any component's first frame, so the order matters
// only for what a part hands the next through LevelParts.

#include "engine/engine.hpp"
#include "engine/ref.hpp"

class GameManager;
class EnemySpawner;

namespace content {

// What the parts hand each other while the scene is built.
struct LevelParts {
  engine::Engine& engine;
  engine::Ref<GameManager> gameManager = nullptr;
  engine::Ref<EnemySpawner> enemySpawner = nullptr;
  engine::SceneObject* battlefield = nullptr;  // parent of everything on the battlefield
};

engine::SceneDefinition LevelScene();

void BuildFlow(LevelParts& parts);
void BuildBattlefield(LevelParts& parts);
void BuildBoard(LevelParts& parts);
void BuildInterface(LevelParts& parts);

}  // namespace content
