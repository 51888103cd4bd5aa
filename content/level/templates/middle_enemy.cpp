#include "engine/core.hpp"
#include "level/templates/enemy_templates.hpp"

namespace content {

engine::Template MiddleEnemyTemplate() {
  return {"MiddleEnemy", [](engine::SceneObject& root) {
            BuildEnemy(root, 1, {.height = 1.1f, .body = {0.85f, 0.55f, 0.2f, 1}, .head = {0.75f, 0.8f, 0.45f, 1}, .trim = {0.4f, 0.25f, 0.15f, 1}, .facesLeft = true});
          }};
}

}  // namespace content
