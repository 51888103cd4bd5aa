#pragma once
// The game's build list: the loading scene, then the level scene. The level scene
// is reloaded by its index to start a level again.

#include <vector>

#include "engine/engine.hpp"

namespace content {

inline constexpr int kLoadingSceneIndex = 0;
inline constexpr int kLevelSceneIndex = 1;
inline constexpr const char* kLoadingSceneName = "loading";
inline constexpr const char* kLevelSceneName = "level";

std::vector<engine::SceneDefinition> GameBuildList();

}  // namespace content
