// The game executable: the windowed game, headless runs, offscreen screenshots,
// and the `save` and `control` commands. It plays the game's scenes (the loading
// scene, then the level); `--scene demo` shows the engine demo scene instead.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "Concretes/GameManager.hpp"
#include "Concretes/UIManager.hpp"
#include "autoplay_command.hpp"
#include "control/command_line_values.hpp"
#include "control_command.hpp"
#include "demo/demo_scene.hpp"
#include "engine/backend.hpp"
#include "engine/core.hpp"
#include "engine/preferences.hpp"
#include "engine/sdl_backend.hpp"
#include "game_scenes.hpp"
#include "save_command.hpp"

namespace {

// The options as typed; they are read and checked by hand (command_line_values),
// so that every usage error is one line naming the option and what it accepts.
struct RunArguments {
  bool headless = false;
  bool offscreen = false;
  std::string frames;
  std::string seed = "1";
  std::string fixedDelta;
  std::string screenshot;
  std::string size = "540x960";
  std::optional<std::string> dataDir;
  std::string scene = "game";
  std::string multisampling = "auto";
};

// Sanitizer builds take the whole teardown, so that their leak checks see it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

int UsageError(const std::string& line) {
  std::cerr << "gearsiege: " << line << "\n";
  return 2;
}

// Esc works the pause button: it opens the pause panel, or closes it when open.
void TogglePause() {
  UIManager* ui = UIManager::Instance();
  if (!ui) return;
  if (ui->PausePanelActive()) {
    ui->ResumeGame();
  } else {
    ui->PauseGame();
  }
}

// `endAtOnce` comes back true when the process may end without the drawing
// driver's teardown (see main).
int Run(const RunArguments& args, bool& endAtOnce) {
  std::string error;
  engine::BackendOptions backendOptions;
  const auto size = command_line::ReadSize(args.size, error);
  if (!size) return UsageError(error);
  backendOptions.width = size->width;
  backendOptions.height = size->height;
  const auto seed = command_line::ReadSeed(args.seed, error);
  if (!seed) return UsageError(error);
  int frames = 0;  // 0: until the window closes
  if (!args.frames.empty()) {
    const auto read = command_line::ReadFrames(args.frames, error);
    if (!read) return UsageError(error);
    frames = *read;
  }
  double fixedDelta = 1.0 / 60.0;
  if (!args.fixedDelta.empty()) {
    const auto read = command_line::ReadFixedDelta(args.fixedDelta, error);
    if (!read) return UsageError(error);
    fixedDelta = *read;
  }
  const bool screenshot = !args.screenshot.empty();
  if (screenshot && !command_line::CheckScreenshotFile(args.screenshot, error))
    return UsageError("--screenshot " + error);

  if (args.offscreen && args.headless) return UsageError("--offscreen draws, --headless does not: choose one");
  const bool windowed = !args.headless && !screenshot && !args.offscreen;
  if (windowed) {
    std::string why;
    if (!engine::SdlDisplayAvailable(&why)) {
      std::cerr << "gearsiege: no display to open a window on (" << why
                << "); the autoplayer plays one level headless instead (--headless runs without one)\n";
      return PlayOneLevelHeadless(std::cout, *seed, args.dataDir);
    }
  }
  backendOptions.offscreen = screenshot || args.offscreen;
  const auto multisampling = engine::ParseMultisampling(args.multisampling);
  if (!multisampling) return UsageError("--multisampling wants auto, on or off, not '" + args.multisampling + "'");
  backendOptions.multisampling = *multisampling;

  engine::Engine engine(*seed);
  engine.SetPreferences(OpenGamePreferences(args.dataDir));
  std::unique_ptr<engine::Backend> backend =
      args.headless ? engine::MakeNullBackend() : engine::MakeSdlBackend();
  if (!backend->Start(engine, backendOptions)) return 1;

  const bool demoScene = args.scene == "demo";
  if (demoScene) {
    engine.SetBuildList({demo::DemoScene()});
  } else {
    engine.SetBuildList(content::GameBuildList());
  }
  engine.LoadSceneImmediately(0);

  if (frames == 0 && !windowed) frames = 600;
  // Windows run on the clock; headless runs and screenshots on the fixed delta.
  const bool fixed = !windowed || !args.fixedDelta.empty();
  auto now = [] { return std::chrono::steady_clock::now().time_since_epoch().count(); };
  uint64_t last = static_cast<uint64_t>(now());
  for (int frame = 0; frames == 0 || frame < frames; ++frame) {
    // Closing the window ends the game.
    if (!backend->PollEvents() || engine.QuitRequested()) break;
    if (backend->TakeEscapePressed()) TogglePause();
    double delta = fixedDelta;
    if (!fixed) {
      const uint64_t t = static_cast<uint64_t>(now());
      delta = std::min(static_cast<double>(t - last) * 1e-9, 0.1);  // a stall is not a leap
      last = t;
    }
    engine.Step(delta);
    if (windowed) backend->PaceFrame();
  }

  if (screenshot) {
    if (!backend->SaveScreenshot(args.screenshot)) return 1;
    std::cout << "Saved " << backend->ScreenWidth() << "x" << backend->ScreenHeight() << " frame "
              << engine.time().FrameCount() << " to " << args.screenshot << "\n";
  }
  if (args.headless) {
    std::cout << "Ran scene '" << engine.ActiveSceneName() << "' headless with seed " << *seed << "\n";
    if (demoScene) {
      std::cout << demo::DescribeTally(engine);
    } else if (const GameManager* game = GameManager::Instance()) {
      std::cout << "frames: " << engine.time().FrameCount() << "\n"
                << "game time: " << engine.time().Time() << " s\n"
                << "level " << game->LevelIndex() << ", wave " << game->WaveIndex() << " of "
                << game->WaveCount() << "\n"
                << "coin " << game->Coin() << ", gem " << game->Gem() << "\n";
    }
  }
  if (!windowed && !kSanitized) {
    // The engine still closes the game below as usual (every object's end,
    // saved values flushed); the back end's GL context and the driver behind
    // it are left for the process's end to free, all at once.
    backend.release();
    endAtOnce = true;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Gear Siege: merge gears, arm the hero, hold off the waves."};
  app.set_version_flag("--version", std::string("gearsiege ") + GEARSIEGE_VERSION);
  RunArguments args;
  app.add_flag("--headless", args.headless, "Run without a window, sound or drawing");
  app.add_option("--frames", args.frames,
                 "Frames to run, then quit: 1 to 10000000 (default: until closed; 600 headless)");
  app.add_option("--seed", args.seed, "Seed of the game's random source: 0 to 4294967295")->capture_default_str();
  app.add_option("--fixed-delta", args.fixedDelta, "Seconds per frame, more than 0 and at most 1 (headless: 1/60)");
  app.add_option("--screenshot", args.screenshot,
                 "Draw offscreen after the given frames and save the frame as a PNG (no display needed)");
  app.add_flag("--offscreen", args.offscreen,
               "Draw offscreen without a window or a picture (no display needed): start-up and drawing timings");
  app.add_option("--size", args.size, "Window size, WIDTHxHEIGHT, each 16 to 8192")->capture_default_str();
  app.add_option("--data-dir", args.dataDir, "Folder of the saved values");
  app.add_option("--scene", args.scene, "What to play: game or demo")->capture_default_str();
  app.add_option("--multisampling", args.multisampling,
                 "Multisampled drawing: auto (off where the GL driver draws on the CPU), on or off")
      ->capture_default_str();
  AddSaveCommand(app, args.dataDir);
  AddControlCommand(app, args.dataDir);
  AddAutoplayCommand(app);
  if (const std::optional<int> code = ParseCommandLine(app, argc, argv)) return *code;
  if (args.scene != "game" && args.scene != "demo") return UsageError("--scene wants game or demo, not '" + args.scene + "'");
  bool endAtOnce = false;
  const int code = Run(args, endAtOnce);
  if (endAtOnce) {
    // Without the GL driver's own teardown at exit (its contexts, threads and
    // compiler), which costs a run that draws one frame a tenth of its time.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
