// The game executable: the windowed game, headless runs, offscreen screenshots.
// Until the game's own scenes exist it shows the engine demo scene.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <optional>
#include <charconv>
#include <chrono>

#include "demo/demo_scene.hpp"
#include "engine/backend.hpp"
#include "engine/core.hpp"
#include "engine/preferences.hpp"
#include "engine/sdl_backend.hpp"
#include "save_command.hpp"

namespace {

struct RunOptions {
  bool headless = false;
  int frames = 0;  // 0: until the window closes
  uint32_t seed = 1;
  double fixedDelta = 1.0 / 60.0;
  bool fixedDeltaGiven = false;
  std::string screenshot;
  std::string size = "540x960";
  std::optional<std::string> dataDir;
};

bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  const char* end = text.data() + text.size();
  const auto w = std::from_chars(text.data(), text.data() + x, width);
  const auto h = std::from_chars(text.data() + x + 1, end, height);
  const bool whole = w.ec == std::errc() && w.ptr == text.data() + x && h.ec == std::errc() && h.ptr == end;
  return whole && width >= 16 && height >= 16 && width <= 16384 && height <= 16384;
}

int Run(const RunOptions& options) {
  engine::BackendOptions backendOptions;
  if (!ParseSize(options.size, backendOptions.width, backendOptions.height)) {
    std::cerr << "gearsiege: --size wants WIDTHxHEIGHT, such as 540x960\n";
    return 2;
  }
  const bool screenshot = !options.screenshot.empty();
  const bool windowed = !options.headless && !screenshot;
  if (windowed) {
    std::string why;
    if (!engine::SdlDisplayAvailable(&why)) {
      std::cerr << "gearsiege: no display to open a window on (" << why
                << "); use --headless to run without one\n";
      return 1;
    }
  }
  backendOptions.offscreen = screenshot;

  engine::Engine engine(options.seed);
  engine.SetPreferences(OpenGamePreferences(options.dataDir));
  std::unique_ptr<engine::Backend> backend =
      options.headless ? engine::MakeNullBackend() : engine::MakeSdlBackend();
  if (!backend->Start(engine, backendOptions)) return 1;

  engine.SetBuildList({demo::DemoScene()});
  engine.LoadSceneImmediately(0);

  const int frames = options.frames > 0 ? options.frames : (windowed ? 0 : 600);
  // Windows run on the clock; headless runs and screenshots on the fixed delta.
  const bool fixed = !windowed || options.fixedDeltaGiven;
  uint64_t last = 0;
  auto now = [] { return std::chrono::steady_clock::now().time_since_epoch().count(); };
  last = static_cast<uint64_t>(now());
  for (int frame = 0; frames == 0 || frame < frames; ++frame) {
    if (!backend->PollEvents() || engine.QuitRequested()) break;
    double delta = options.fixedDelta;
    if (!fixed) {
      const uint64_t t = static_cast<uint64_t>(now());
      delta = std::min(static_cast<double>(t - last) * 1e-9, 0.1);  // a stall is not a leap
      last = t;
    }
    engine.Step(delta);
    if (windowed) backend->PaceFrame();
  }

  if (screenshot) {
    if (!backend->SaveScreenshot(options.screenshot)) return 1;
    std::cout << "Saved " << backend->ScreenWidth() << "x" << backend->ScreenHeight() << " frame "
              << engine.time().FrameCount() << " to " << options.screenshot << "\n";
  }
  if (options.headless) {
    std::cout << "Ran scene '" << engine.ActiveSceneName() << "' headless with seed " << options.seed << "\n"
              << demo::DescribeTally(engine);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Gear Siege: merge gears, arm the hero, hold off the waves."};
  app.set_version_flag("--version", std::string("gearsiege ") + GEARSIEGE_VERSION);
  RunOptions options;
  app.add_flag("--headless", options.headless, "Run without a window, sound or drawing");
  app.add_option("--frames", options.frames, "Frames to run, then quit (default: until closed; 600 headless)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--seed", options.seed, "Seed of the game's random source");
  auto* delta = app.add_option("--fixed-delta", options.fixedDelta, "Seconds per frame (headless: 1/60)")
                    ->check(CLI::PositiveNumber);
  app.add_option("--screenshot", options.screenshot,
                 "Draw offscreen after the given frames and save the frame as a PNG (no display needed)");
  app.add_option("--size", options.size, "Window size, WIDTHxHEIGHT")->capture_default_str();
  app.add_option("--data-dir", options.dataDir, "Folder of the saved values");
  AddSaveCommand(app, options.dataDir);
  if (const std::optional<int> code = ParseCommandLine(app, argc, argv)) return *code;
  options.fixedDeltaGiven = delta->count() > 0;
  return Run(options);
}
