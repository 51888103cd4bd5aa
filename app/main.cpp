// The game executable. Until the game's own scenes exist it runs the engine
// demo scene headless and prints what happened.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "demo/demo_scene.hpp"
#include "engine/core.hpp"
#include "engine/preferences.hpp"
#include "save_command.hpp"

int main(int argc, char** argv) {
  CLI::App app{"Gear Siege: merge gears, arm the hero, hold off the waves."};
  app.set_version_flag("--version", std::string(GEARSIEGE_VERSION));
  bool headless = false;
  int frames = 600;
  uint32_t seed = 1;
  double fixedDelta = 1.0 / 60.0;
  app.add_flag("--headless", headless, "Run without a window");
  app.add_option("--frames", frames, "Frames to run, then quit")->check(CLI::NonNegativeNumber);
  app.add_option("--seed", seed, "Seed of the game's random source");
  app.add_option("--fixed-delta", fixedDelta, "Seconds per frame when headless")
      ->check(CLI::PositiveNumber);
  std::optional<std::string> dataDir;
  app.add_option("--data-dir", dataDir, "Folder of the saved values");
  AddSaveCommand(app, dataDir);
  CLI11_PARSE(app, argc, argv);

  if (!headless) {
    std::cerr << "gearsiege: the windowed game is not built yet; run with --headless\n";
    return 1;
  }

  engine::Engine engine(seed);
  engine.SetPreferences(OpenGamePreferences(dataDir));
  engine.SetBuildList({demo::DemoScene()});
  engine.LoadSceneImmediately(0);
  engine::HeadlessRunner runner(engine, fixedDelta);
  runner.Run(frames);
  std::cout << "Ran scene '" << engine.ActiveSceneName() << "' headless with seed " << seed << "\n"
            << demo::DescribeTally(engine);
  return 0;
}
