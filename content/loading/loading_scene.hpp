#pragma once
// The loading scene: first in the build order; it loads the scene after it.

#include "engine/engine.hpp"

namespace content {

engine::SceneDefinition LoadingScene();

}  // namespace content
