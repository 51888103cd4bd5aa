// A whole level at full speed: the autoplayer plays level 1 from a new player's
// launch (loading scene, tutorial, eight waves) to the win, headless, at a fixed
// delta of 1/60 s, through the control interface as it always does.
//
// Reported: game seconds per wall second and per CPU second of the process,
// the median of the repetitions (the "_median" row's game_s_per_wall_s and
// game_s_per_cpu_s; on a shared machine the wall clock also counts the time the
// process waited for a core, the CPU time does not). Goal: at least 1000 by
// either, that is a level of some 200 game seconds in a fifth of a second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "autoplay/autoplay_run.hpp"
#include "engine/log.hpp"
#include "engine/preferences.hpp"

namespace {

void BM_AutoplayLevelOne(benchmark::State& state) {
  engine::Log::SetDefaultSinkEnabled(false);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    autoplay::RunOptions options;
    options.levels = 1;
    options.seed = 1;
    autoplay::AutoplayRun run(options, std::make_unique<engine::PreferenceStore>());
    const autoplay::SeedRun result = run.Play();
    const double gameSeconds = run.Game().GetEngine().time().Time();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    state.SetIterationTime(wall);
    if (result.levels.size() != 1 || !result.levels[0].won) {
      state.SkipWithError("the autoplayer did not win level 1");
      break;
    }
    state.counters["game_s"] = gameSeconds;
    state.counters["game_s_per_wall_s"] = gameSeconds / wall;
    state.counters["game_s_per_cpu_s"] = gameSeconds / cpu;
    state.counters["cpu_ms"] = cpu * 1000.0;
    state.SetLabel("goal: >= 1000 game s per s");
    state.counters["frames"] = static_cast<double>(run.Game().GetEngine().time().FrameCount());
    state.counters["requests"] = static_cast<double>(run.Client().RequestCount());
  }
}

BENCHMARK(BM_AutoplayLevelOne)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
