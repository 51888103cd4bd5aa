// Drawn frames of the real level, the figures the phone-class frame goals are
// set for: the level during the first wave (the loading bar, then seven
// seconds of the wave) and during a busy battle (60 enemies, 150 weapons in
// flight; see busy_battle.hpp), each drawn offscreen by the GL renderer at
// 540 x 960 and 1080 x 1920, and the same frames headless beside them.
// Reported per frame: median and 99th percentile in milliseconds, draw calls,
// each figure over its goal, and the CPU time of all the process's threads
// (the driver's rasteriser threads included), which a shared, busy machine
// disturbs far less than the wall clock.
//
// Goals on Mesa's CPU driver with its default threads: the wave at most 3 ms
// (540 x 960) and 6 ms (1080 x 1920), the busy battle at most 6 ms and 12 ms.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Quenvale/Concretes/Managers/SaveLoadManager.hpp"
#include "busy_battle.hpp"
#include "engine/backend.hpp"
#include "engine/core.hpp"
#include "engine/sdl_backend.hpp"
#include "game_scenes.hpp"

namespace {

enum class Scene { Wave, Battle };

struct Figures {
  double medianMs = 0, p99Ms = 0, goalMs = 0, cpuMs = 0;
  int drawCalls = 0;
};
std::map<std::string, Figures> g_figures;

double GoalMs(Scene scene, int width) {
  const bool large = width > 540;
  return scene == Scene::Wave ? (large ? 6.0 : 3.0) : (large ? 12.0 : 6.0);
}

// CPU time of every thread of this process so far, in milliseconds.
double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void RunLevelFrames(benchmark::State& state, Scene scene, bool draw) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  engine::Engine engine(scene == Scene::Wave ? 1 : 11);
  auto backend = draw ? engine::MakeSdlBackend() : engine::MakeNullBackend();
  engine::BackendOptions options;
  options.width = width;
  options.height = height;
  options.offscreen = true;
  options.audio = false;
  if (!backend->Start(engine, options)) {
    state.SkipWithError("no offscreen drawing here");
    return;
  }
  std::unique_ptr<bench::BusyBattle> battle;
  if (scene == Scene::Wave) {
    engine.SetBuildList(content::GameBuildList());
    // A player past the tutorial, so that the first wave runs on its own.
    Quenvale::Managers::SaveLoadManager::CreateInstance(Quenvale::Enums::SaveLoadType::LocalPrefs)
        ->SaveDataProcess("IsTutorialFinished", true);
    engine.LoadSceneImmediately(content::kLoadingSceneIndex);
    engine.RunFrames(60 * 12);  // the loading bar, then seven seconds of the first wave
  } else {
    battle = std::make_unique<bench::BusyBattle>(engine);
    battle->WarmUp();
  }
  std::vector<double> frames;
  frames.reserve(1 << 16);
  const double cpuBefore = ProcessCpuMs();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    backend->PollEvents();
    if (battle) {
      battle->Frame();
    } else {
      engine.Step(1.0 / 60.0);
    }
    frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  if (frames.empty()) return;
  const double cpuMs = (ProcessCpuMs() - cpuBefore) / static_cast<double>(frames.size());
  std::sort(frames.begin(), frames.end());
  Figures f;
  f.cpuMs = cpuMs;
  f.medianMs = frames[frames.size() / 2];
  f.p99Ms = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
  f.goalMs = GoalMs(scene, width);
  f.drawCalls = backend->DrawCallsLastFrame();
  state.counters["median_ms"] = f.medianMs;
  state.counters["p99_ms"] = f.p99Ms;
  state.counters["process_cpu_ms"] = f.cpuMs;
  if (draw) {
    state.counters["draw_calls"] = f.drawCalls;
    state.counters["median_of_goal"] = f.medianMs / f.goalMs;
    char label[64];
    std::snprintf(label, sizeof label, "goal: <= %.0f ms", f.goalMs);
    state.SetLabel(label);
    g_figures[std::string(scene == Scene::Wave ? "wave" : "busy battle") + " " + std::to_string(width) + "x" +
              std::to_string(height)] = f;
  }
}

void BM_LevelWaveDrawn(benchmark::State& state) { RunLevelFrames(state, Scene::Wave, true); }
void BM_LevelWaveHeadless(benchmark::State& state) { RunLevelFrames(state, Scene::Wave, false); }
void BM_LevelBusyBattleDrawn(benchmark::State& state) { RunLevelFrames(state, Scene::Battle, true); }
void BM_LevelBusyBattleHeadless(benchmark::State& state) { RunLevelFrames(state, Scene::Battle, false); }
BENCHMARK(BM_LevelWaveDrawn)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_LevelWaveHeadless)->Args({540, 960})->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_LevelBusyBattleDrawn)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);
BENCHMARK(BM_LevelBusyBattleHeadless)->Args({540, 960})->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (!g_figures.empty()) {
    std::printf("\nDrawn level frames, this run (median / p99, goal for the median; CPU of all threads):\n");
    for (const auto& [name, f] : g_figures)
      std::printf("  %-22s %6.2f / %6.2f ms  goal <= %4.1f ms  %s  %d draw calls  cpu %6.2f ms\n", name.c_str(),
                  f.medianMs, f.p99Ms, f.goalMs, f.medianMs <= f.goalMs ? "met" : "not met", f.drawCalls, f.cpuMs);
  }
  benchmark::Shutdown();
  return 0;
}
