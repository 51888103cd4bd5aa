#pragma once
// The window's mouse and touches as the engine's one pointer.
//
// A press and its release between two frames still shows as held for one
// frame, so a quick tap is not lost. Of several fingers, the first one down
// is the pointer until it lifts; the others are ignored. A press is released
// when the window loses focus (its release went to another window).
//
//   input.BeginFrame();  while (SDL_PollEvent(&e)) input.Handle(e, w, h, ww, wh);
//   pointer.SetState(input.Position(), input.Held());

#include <SDL.h>

#include <optional>

#include "engine/math.hpp"

namespace engine {

class SdlPointerInput {
 public:
  void BeginFrame();
  // `width`, `height`: the drawable in pixels; `windowWidth`, `windowHeight`: the window in its own units.
  void Handle(const SDL_Event& e, int width, int height, int windowWidth, int windowHeight);
  void EndFrame();
  Vector2 Position() const { return position_; }
  bool Held() const { return held_; }

 private:
  Vector2 position_{0, 0};
  bool held_ = false;
  bool pressedNow_ = false;
  bool releaseNext_ = false;
  std::optional<SDL_FingerID> finger_;
};

}  // namespace engine
