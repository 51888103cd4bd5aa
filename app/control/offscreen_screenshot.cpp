/*
 * Draws the engine at the given size through a temporary offscreen backend without audio and saves
 * the picture; false when starting or saving fails.
 */
#include "control/session.hpp"
#include "engine/sdl_backend.hpp"

namespace control {

bool DrawOffscreenScreenshot(engine::Engine& engine, int width, int height, const std::string& file) {
  engine::BackendOptions backendOptions;
  backendOptions.width = width;
  backendOptions.height = height;
  backendOptions.offscreen = true;
  backendOptions.audio = false;
  std::unique_ptr<engine::Backend> drawer = engine::MakeSdlBackend();
  return drawer->Start(engine, backendOptions) && drawer->SaveScreenshot(file);
}

}  // namespace control
