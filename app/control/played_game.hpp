#pragma once
// The real game started as a player's launch starts it (the loading scene, then
// the level), with a control session to drive it: what `gearsiege control`, the
// autoplayer, replays, tests and benchmarks all stand on.
//
//   control::PlayedGameOptions options;
//   options.seed = 7;
//   control::PlayedGame game(options, std::make_unique<engine::PreferenceStore>());
//   game.GetSession().Handle(R"({"cmd":"step","frames":60})");
//
// Headless by default. With `window`, the frames are drawn in a window and paced
// to the clock, so a person can watch; the window's own pointer is ignored, since
// the requests drive the game.

#include <cstdint>
#include <functional>
#include <memory>

#include "control/session.hpp"
#include "engine/backend.hpp"
#include "engine/engine.hpp"
#include "engine/preferences.hpp"

namespace control {

struct PlayedGameOptions {
  uint32_t seed = 1;
  double fixedDelta = 1.0 / 60.0;
  int width = 540;
  int height = 960;
  bool window = false;
  // Runs after every frame the session steps (tests check the game there).
  std::function<void()> afterFrame;
};

class PlayedGame {
 public:
  // Throws std::runtime_error when the window cannot be opened.
  PlayedGame(const PlayedGameOptions& options, std::unique_ptr<engine::PreferenceStore> preferences);
  ~PlayedGame();
  PlayedGame(const PlayedGame&) = delete;
  PlayedGame& operator=(const PlayedGame&) = delete;

  engine::Engine& GetEngine() { return engine_; }
  Session& GetSession() { return *session_; }
  const PlayedGameOptions& Options() const { return options_; }
  // Windowed: true once the person has closed the window.
  bool WindowClosed() const { return windowClosed_; }

 private:
  void AfterWindowFrame();

  PlayedGameOptions options_;
  engine::Engine engine_;
  std::unique_ptr<engine::Backend> backend_;
  std::unique_ptr<Session> session_;
  bool windowClosed_ = false;
};

}  // namespace control
