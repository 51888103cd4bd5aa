// Drawing cost: the demo scene drawn by the SDL back end's software renderer
// offscreen, against the same frames headless (no drawing), and the whole
// process from start to its first frame saved offscreen.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "alloc_counter.hpp"
#include "demo/demo_scene.hpp"
#include "engine/backend.hpp"
#include "engine/core.hpp"
#include "engine/sdl_backend.hpp"

namespace {

void RunDemoFrames(benchmark::State& state, bool draw) {
  engine::Engine engine(1);
  auto backend = draw ? engine::MakeSdlBackend() : engine::MakeNullBackend();
  engine::BackendOptions options;
  options.offscreen = true;
  options.audio = false;
  if (!backend->Start(engine, options)) {
    state.SkipWithError("no offscreen drawing here");
    return;
  }
  engine.SetBuildList({demo::DemoScene()});
  engine.LoadSceneImmediately(0);
  engine.RunFrames(30);
  for (auto _ : state) {
    backend->PollEvents();
    engine.Step(1.0 / 60.0);
  }
}

void BM_DemoFrameDrawnOffscreen(benchmark::State& state) { RunDemoFrames(state, true); }
void BM_DemoFrameHeadless(benchmark::State& state) { RunDemoFrames(state, false); }
BENCHMARK(BM_DemoFrameDrawnOffscreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DemoFrameHeadless)->Unit(benchmark::kMicrosecond);

// The game executable, started, run for one frame, drawn offscreen and saved.
void BM_ProcessStartToFirstFrame(benchmark::State& state) {
  const auto shot = std::filesystem::temp_directory_path() / "gearsiege-bench-first-frame.png";
  const std::string command =
      std::string(GEARSIEGE_EXECUTABLE) + " --screenshot " + shot.string() + " --frames 1 > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the game did not run");
      break;
    }
  }
  std::filesystem::remove(shot);
}
BENCHMARK(BM_ProcessStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
