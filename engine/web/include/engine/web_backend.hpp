#pragma once
// The browser back end (the WebAssembly build): the page's canvas as the screen,
// drawn with the same GL renderer on WebGL 2; mouse and touch as the engine's
// pointer; Escape and the page's back as the pause key; sound through Web Audio,
// started by the first tap as browsers require. Frames come from the page's
// requestAnimationFrame (see app/web).
//
//   auto backend = engine::MakeWebBackend("#canvas");
//   backend->Start(engine, options);          // options.width/height are ignored:
//   ... each animation frame: backend->PollEvents(); engine.Step(dt); backend->Present();

#include <memory>
#include <string>

#include "engine/backend.hpp"

namespace engine {

class WebBackend : public Backend {
 public:
  // The canvas is drawn at its size on the page times the device pixel ratio, at most this.
  static constexpr double kMaxPixelRatio = 2.0;

  // Draws the last stepped frame onto the canvas, when something was stepped
  // since the last call (the page shows it when the animation frame ends).
  virtual void Present() = 0;
  // The canvas's pixels per CSS pixel in use.
  virtual double PixelRatio() const = 0;
};

std::unique_ptr<WebBackend> MakeWebBackend(const std::string& canvasSelector = "#canvas");

}  // namespace engine
