#pragma once
// What a platform back end does for the engine each frame: turn its input into
// pointer state and screen size, draw the frame, play sound. The null back end
// (headless) keeps a fixed screen and draws nothing; the SDL back end opens a
// window (or draws offscreen for screenshots).

#include <memory>
#include <string>

#include "engine/math.hpp"
#include "engine/render_frame.hpp"

namespace engine {

class Engine;

struct BackendOptions {
  int width = 540;
  int height = 960;
  std::string title = "Gear Siege";
  bool offscreen = false;  // draw without a display (screenshots)
  bool audio = true;
  // Automatic also reads GEARSIEGE_MULTISAMPLING (auto, on or off) from the environment.
  Multisampling multisampling = Multisampling::Automatic;
  // Textures at most this many pixels a side, as on a smaller device (0: what the driver allows).
  int largestTexture = 0;
  // Viewports at most this many pixels a side (0: what the driver allows).
  int largestViewport = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Opens what the back end needs; false (with a log line) when it cannot.
  virtual bool Start(Engine& engine, const BackendOptions& options) = 0;
  // Reads input before a frame; false once the player has closed the window.
  virtual bool PollEvents() = 0;
  // True once for each press of Escape (the platform's back key) since the last call.
  virtual bool TakeEscapePressed() { return false; }
  // Waits out the rest of the frame at the target frame rate (windowed only).
  virtual void PaceFrame() {}
  // Saves the last drawn frame as a PNG.
  virtual bool SaveScreenshot(const std::string& path) = 0;
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  // Draw calls the last frame took (0 when nothing is drawn).
  virtual int DrawCallsLastFrame() const { return 0; }
};

// Headless: a screen of fixed size, no window, no drawing, no sound. The
// interface is still laid out every frame, so presses land where they would.
std::unique_ptr<Backend> MakeNullBackend();

}  // namespace engine
