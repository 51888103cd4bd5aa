/*
 * Makes the "MiddleEnemy" template, whose callback passes BuildEnemy a left-facing orc look 1.1
 * units tall.
 */
#include "engine/core.hpp"
#include "level/templates/enemy_templates.hpp"

namespace content {

engine::Template MiddleEnemyTemplate() {
  return {"MiddleEnemy", [](engine::SceneObject& root) {
            BuildEnemy(root, 1, {.height = 1.1f, .figure = "orc", .chestScale = 1.15f, .torsoScale = 1.05f, .limbScale = 1.05f, .facesLeft = true});
          }};
}

}  // namespace content
