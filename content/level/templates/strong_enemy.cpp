/*
 * Wraps one BuildEnemy call in a template: a left-facing brute, 1.4 high, widened more (1.4) than
 * heightened (1.15).
 */
#include "engine/core.hpp"
#include "level/templates/enemy_templates.hpp"

namespace content {

engine::Template StrongEnemyTemplate() {
  return {"StrongEnemy", [](engine::SceneObject& root) {
            BuildEnemy(root, 2, {.height = 1.4f, .figure = "brute", .headScale = 0.95f, .chestScale = 1.4f, .torsoScale = 1.15f, .limbScale = 1.2f, .facesLeft = true});
          }};
}

}  // namespace content
