#include "engine/core.hpp"
#include "level/templates/enemy_templates.hpp"

namespace content {

engine::Template StrongEnemyTemplate() {
  return {"StrongEnemy", [](engine::SceneObject& root) { BuildEnemyFigure(root, 1.4f, {0.75f, 0.2f, 0.25f, 1}); }};
}

}  // namespace content
