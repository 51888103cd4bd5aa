#pragma once
// Drawing a scene offscreen through the GL back end and comparing the frame
// with a reference picture kept under tests/render/reference/.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/backend.hpp"
#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "engine/render.hpp"
#include "engine/sdl_backend.hpp"

namespace render_test {

// An engine with the offscreen GL back end started at the given size.
struct OffscreenEngine {
  engine::Engine engine{1};
  std::unique_ptr<engine::Backend> backend = engine::MakeSdlBackend();
  bool started = false;
  explicit OffscreenEngine(int width = 540, int height = 960, int largestTexture = 0, int largestViewport = 0) {
    engine::BackendOptions options;
    options.largestTexture = largestTexture;
    options.largestViewport = largestViewport;
    options.offscreen = true;
    options.audio = false;
    options.width = width;
    options.height = height;
    started = backend->Start(engine, options);
  }
  // Steps one frame and returns what it drew.
  std::shared_ptr<engine::Sprite> Shot(const std::string& name);
};

// A main camera ten units back looking along z; orthographic shows two units
// above and below the middle.
inline engine::SceneObject& AddCamera(engine::Engine& e, bool orthographic = false) {
  auto& camera = e.CreateObject("Main Camera");
  camera.SetTag(engine::Camera::kMainCameraTag);
  camera.transform().SetPosition({0, 0, -10});
  auto& c = *camera.AddComponent<engine::Camera>();
  if (orthographic) {
    c.SetProjection(engine::Camera::Projection::Orthographic);
    c.SetOrthographicSize(2.0f);
  }
  return camera;
}

// Compares `shot` with the reference of that name: a pixel differs when a
// channel is off by more than `tolerance` (0..255), and at most
// `allowedShare` of the pixels may differ (driver versions round edges
// differently). With GEARSIEGE_UPDATE_REFERENCES=1 it writes the reference instead.
::testing::AssertionResult MatchesReference(const engine::Sprite& shot, const std::string& name, int tolerance = 24,
                                            double allowedShare = 0.01);

}  // namespace render_test
