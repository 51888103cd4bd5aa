#include "engine/core.hpp"
#include "level/templates/enemy_templates.hpp"

namespace content {

engine::Template StrongEnemyTemplate() {
  return {"StrongEnemy", [](engine::SceneObject& root) {
            BuildEnemy(root, 2, {.height = 1.4f, .body = {0.75f, 0.2f, 0.25f, 1}, .head = {0.6f, 0.7f, 0.4f, 1}, .trim = {0.25f, 0.2f, 0.25f, 1}, .facesLeft = true});
          }};
}

}  // namespace content
