// A frame of the full game scene (board, battlefield, head-up display and the
// interface's canvases) drawn by the SDL back end's software path offscreen at
// 540 x 960, during a wave; against the same frames headless. Reports the
// median and the 99th percentile of single frames.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Quenvale/Concretes/Managers/SaveLoadManager.hpp"
#include "engine/backend.hpp"
#include "engine/core.hpp"
#include "engine/sdl_backend.hpp"
#include "game_scenes.hpp"

namespace {

void RunGameFrames(benchmark::State& state, bool draw) {
  engine::Engine engine(1);
  auto backend = draw ? engine::MakeSdlBackend() : engine::MakeNullBackend();
  engine::BackendOptions options;
  options.width = 540;
  options.height = 960;
  options.offscreen = true;
  options.audio = false;
  if (!backend->Start(engine, options)) {
    state.SkipWithError("no offscreen drawing here");
    return;
  }
  engine.SetBuildList(content::GameBuildList());
  // A player past the tutorial, so that the first wave runs on its own.
  Quenvale::Managers::SaveLoadManager::CreateInstance(Quenvale::Enums::SaveLoadType::LocalPrefs)
      ->SaveDataProcess("IsTutorialFinished", true);
  engine.LoadSceneImmediately(content::kLoadingSceneIndex);
  engine.RunFrames(60 * 12);  // the loading bar, then seven seconds of the first wave
  std::vector<double> frames;
  frames.reserve(1 << 16);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    backend->PollEvents();
    engine.Step(1.0 / 60.0);
    frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  if (frames.empty()) return;
  std::sort(frames.begin(), frames.end());
  state.counters["median_ms"] = frames[frames.size() / 2];
  state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
}

void BM_GameFrameDrawnOffscreen540x960(benchmark::State& state) { RunGameFrames(state, true); }
void BM_GameFrameHeadless(benchmark::State& state) { RunGameFrames(state, false); }
BENCHMARK(BM_GameFrameDrawnOffscreen540x960)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GameFrameHeadless)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
