#include "game_scenes.hpp"

#include <utility>

#include "engine/camera.hpp"
#include "level/level_scene.hpp"
#include "loading/loading_scene.hpp"

namespace content {

namespace {
// The game is laid out for a portrait screen of 9:16; any other window shape
// shows that layout whole, with bars in the scene's background beside it.
constexpr float kLayoutAspect = 9.0f / 16.0f;

engine::SceneDefinition KeepingLayoutShape(engine::SceneDefinition scene) {
  scene.build = [build = std::move(scene.build)](engine::Engine& engine) {
    engine::Screen::Of(engine).SetLayoutAspect(kLayoutAspect);
    build(engine);
  };
  return scene;
}
}  // namespace

std::vector<engine::SceneDefinition> GameBuildList() {
  return {KeepingLayoutShape(LoadingScene()), KeepingLayoutShape(LevelScene())};
}

}  // namespace content
