#include "engine/core.hpp"
#include "level/templates/enemy_templates.hpp"

namespace content {

engine::Template WeakEnemyTemplate() {
  return {"WeakEnemy", [](engine::SceneObject& root) {
            BuildEnemy(root, 0, {.height = 0.9f, .body = {0.55f, 0.75f, 0.35f, 1}, .head = {0.7f, 0.85f, 0.5f, 1}, .trim = {0.35f, 0.3f, 0.2f, 1}, .facesLeft = true});
          }};
}

}  // namespace content
