#include "engine/core.hpp"
#include "level/templates/enemy_templates.hpp"

namespace content {

engine::Template MiddleEnemyTemplate() {
  return {"MiddleEnemy", [](engine::SceneObject& root) { BuildEnemyFigure(root, 1.1f, {0.85f, 0.55f, 0.2f, 1}); }};
}

}  // namespace content
