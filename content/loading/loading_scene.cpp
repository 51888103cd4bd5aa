#include "loading/loading_scene.hpp"

#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "game_scenes.hpp"

namespace content {

namespace {

// Loads the next scene in the build order on its first frame. The loading bar of
// the interface issue (16) takes this object's place: it fills, then loads.
class LoadNextScene : public engine::Component {
 public:
  void OnFirstFrame() override { engine().LoadScene(engine().ActiveSceneIndex() + 1); }
};

}  // namespace

engine::SceneDefinition LoadingScene() {
  return {kLoadingSceneName, [](engine::Engine& e) {
            auto& camera = e.CreateObject("Main Camera");
            camera.SetTag(engine::Camera::kMainCameraTag);
            camera.transform().SetPosition({0, 0, -10});
            camera.AddComponent<engine::Camera>()->SetProjection(engine::Camera::Projection::Orthographic);
            // The loading bar goes here (interface issue 16).
            e.CreateObject("Scene Loader").AddComponent<LoadNextScene>();
          }};
}

}  // namespace content
