#pragma once
// One `gearsiege control` session: the game's real scenes on a headless engine,
// stepped only by requests. Each request line gets one answer line.
//
//   control::Session session(engine, options);
//   std::string answer = session.Handle(R"({"cmd":"step","frames":60})");
//
// Bad requests are answered {"ok":false,"error":"..."} and change nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "control/observer.hpp"
#include "engine/engine.hpp"

namespace control {

struct SessionOptions {
  int width = 540;
  int height = 960;
  double fixedDelta = 1.0 / 60.0;
  // Runs after every frame the session steps (a window draws and paces there).
  std::function<void()> afterFrame;
  // Draws the current frame into a PNG file; false when it cannot. Unset: an
  // offscreen drawer of width x height (DrawOffscreenScreenshot). The browser
  // build draws with the page's own renderer.
  std::function<bool(const std::string& file)> drawScreenshot;
};

// Draws the engine's current frame offscreen at width x height into a PNG file
// (the SDL back end's EGL path; not in the browser build).
bool DrawOffscreenScreenshot(engine::Engine& engine, int width, int height, const std::string& file);

class Session {
 public:
  static constexpr int64_t kMaxStepFrames = 10'000'000;
  static constexpr int kMinDragFrames = 2;
  static constexpr int kMaxDragFrames = 600;
  static constexpr int kDefaultDragFrames = 12;

  // The engine has its build list, preferences and back end set, and its first
  // scene built.
  Session(engine::Engine& engine, const SessionOptions& options);

  // Answers one request line (without its newline).
  std::string Handle(const std::string& line);
  // Answers a request already read (an object), as the value whose text Handle
  // would give: for a client in the same process, which would only read that
  // text back.
  nlohmann::json Answer(const nlohmann::json& request);
  // The answer to a line that was too long to read.
  static std::string TooLongAnswer();
  // True once a `quit` has been answered.
  bool QuitAsked() const { return quit_; }

  uint64_t Frame() const { return engine_.time().FrameCount(); }
  Observer& GetObserver() { return observer_; }

 private:
  nlohmann::json Step(const nlohmann::json& request);
  nlohmann::json State();
  nlohmann::json Events();
  nlohmann::json Tap(const nlohmann::json& request);
  nlohmann::json Drag(const nlohmann::json& request);
  nlohmann::json Pointer(const nlohmann::json& request);
  nlohmann::json Screenshot(const nlohmann::json& request);

  void RunFrame();
  void SetPointer(const engine::Vector2& position, bool held);

  engine::Engine& engine_;
  SessionOptions options_;
  Observer observer_;
  bool quit_ = false;
};

}  // namespace control
