#include "engine/core.hpp"
#include "level/templates/enemy_templates.hpp"

namespace content {

engine::Template WeakEnemyTemplate() {
  return {"WeakEnemy", [](engine::SceneObject& root) { BuildEnemyFigure(root, 0.9f, {0.55f, 0.75f, 0.35f, 1}); }};
}

}  // namespace content
