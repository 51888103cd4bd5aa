/*
 * Wraps one BuildEnemy call in a template: a left-facing goblin, 0.9 high, its enlarged head above
 * a shrunken torso and limbs.
 */
#include "engine/core.hpp"
#include "level/templates/enemy_templates.hpp"

namespace content {

engine::Template WeakEnemyTemplate() {
  return {"WeakEnemy", [](engine::SceneObject& root) {
            BuildEnemy(root, 0, {.height = 0.9f, .figure = "goblin", .headScale = 1.25f, .chestScale = 0.85f, .torsoScale = 0.8f, .limbScale = 0.8f, .facesLeft = true});
          }};
}

}  // namespace content
