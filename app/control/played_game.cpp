/*
 * Builds an engine, starts a window or null backend on it, loads the loading scene and puts a
 * control session on top. After each frame the session steps, the hook set here first serves the
 * window, if there is one, and then calls the caller's own function.
 */
#include "control/played_game.hpp"

#include <stdexcept>

#include "engine/pointer.hpp"
#include "engine/sdl_backend.hpp"
#include "game_scenes.hpp"

namespace control {

PlayedGame::PlayedGame(const PlayedGameOptions& options, std::unique_ptr<engine::PreferenceStore> preferences)
    : options_(options), engine_(options.seed) {
  // Set before the scene is loaded, so that anything reading saved values during the load finds
  // this store.
  engine_.SetPreferences(std::move(preferences));
  backend_ = options.window ? engine::MakeSdlBackend() : engine::MakeNullBackend();
  engine::BackendOptions backendOptions;
  backendOptions.width = options.width;
  backendOptions.height = options.height;
  backendOptions.audio = options.window;
  if (!backend_->Start(engine_, backendOptions)) throw std::runtime_error("cannot open the game's window");
  engine_.SetBuildList(content::GameBuildList());
  engine_.LoadSceneImmediately(content::kLoadingSceneIndex);
  SessionOptions sessionOptions;
  sessionOptions.width = options.width;
  sessionOptions.height = options.height;
  sessionOptions.fixedDelta = options.fixedDelta;
  if (options.window || options.afterFrame)
    sessionOptions.afterFrame = [this] {
      if (options_.window) AfterWindowFrame();
      if (options_.afterFrame) options_.afterFrame();
    };
  session_ = std::make_unique<Session>(engine_, sessionOptions);
}

PlayedGame::~PlayedGame() {
  // The session watches the engine's objects; it goes first.
  session_.reset();
}

void PlayedGame::AfterWindowFrame() {
  // The window reads its mouse into the pointer; the requests own the pointer, so
  // what they set is put back.
  engine::Pointer& pointer = engine::Pointer::Of(engine_);
  const engine::Vector2 position = pointer.Position();
  const bool held = pointer.Held();
  if (!backend_->PollEvents()) windowClosed_ = true;
  pointer.SetState(position, held);
  backend_->PaceFrame();
}

}  // namespace control
