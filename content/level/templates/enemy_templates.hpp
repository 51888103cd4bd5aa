#pragma once
// The three enemy templates, weakest first, one per file. Each is an enemy soldier
// built by BuildEnemy with its own look and the editor values of its entry in
// content/data/enemies.json.

#include <cstddef>

#include "engine/engine.hpp"
#include "level/templates/soldier_figure.hpp"

namespace content {

engine::Template WeakEnemyTemplate();
engine::Template MiddleEnemyTemplate();
engine::Template StrongEnemyTemplate();

// An enemy soldier under `root`: `kind` 0 to 2 picks its values (weak, middle, strong).
void BuildEnemy(engine::SceneObject& root, size_t kind, const SoldierLook& look);

}  // namespace content
