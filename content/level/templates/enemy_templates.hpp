#pragma once
// The three enemy templates, weakest first, one per file. Their soldiers, health,
// speed and attack come with the combat issue (14); until then each is a marked
// figure of its own size and colour that stands where it was made.

#include "engine/engine.hpp"

namespace content {

engine::Template WeakEnemyTemplate();
engine::Template MiddleEnemyTemplate();
engine::Template StrongEnemyTemplate();

// A figure: body and head sprites under the template's root.
void BuildEnemyFigure(engine::SceneObject& root, float height, const engine::Color& colour);

}  // namespace content
