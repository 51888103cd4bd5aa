// Drawing cost. A game-sized scene (36 twelve-toothed gears on a tilted board,
// 36 slot boxes, value labels, 60 sprites of 128 px, 10 floating texts, world
// health bars and a HUD) drawn offscreen by the GL renderer and, in the same
// run, by the software path and by the GL renderer in a window (when a display
// is reachable, e.g. under xvfb-run), at 540 x 960 and 1080 x 1920: median and
// p99 per frame, draw calls and heap allocations per frame, and the ratios. Then the
// demo scene against headless, and the process from start to its first frame
// saved offscreen.
//
// The frame goals are measured on the real level by game_frame_bench; this one
// keeps the renderer's own figures (at most 20 draw calls and no allocation
// per frame for this scene) and the paths side by side. Start to first frame
// offscreen, without writing a picture: goal <= 150 ms (median), with the
// driver's shader cache as earlier runs left it; a first launch beside it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "demo/board_scene.hpp"
#include "demo/demo_scene.hpp"
#include "engine/backend.hpp"
#include "engine/core.hpp"
#include "engine/sdl_backend.hpp"
#include "ratio_reporter.hpp"

namespace {

struct Figures {
  double medianMs = 0, p99Ms = 0;
};
std::map<std::string, Figures> g_figures;

enum class Path { Gl, Software, Window };
const char* const kPathNames[] = {"gl", "software", "window"};

void DrawBoard(benchmark::State& state, Path path) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::string why;
  if (path == Path::Window && !engine::SdlDisplayAvailable(&why)) {
    state.SkipWithError(("no display (run under xvfb-run for the window path): " + why).c_str());
    return;
  }
  engine::Engine engine(1);
  auto backend = path == Path::Software ? engine::MakeSdlSoftwareBackend() : engine::MakeSdlBackend();
  engine::BackendOptions options;
  options.offscreen = path != Path::Window;
  options.audio = false;
  options.width = width;
  options.height = height;
  if (!backend->Start(engine, options)) {
    state.SkipWithError("cannot draw here");
    return;
  }
  engine.SetBuildList({demo::BoardScene()});
  engine.LoadSceneImmediately(0);
  engine.RunFrames(10);  // caches and buffers at their steady size
  std::vector<double> frames;
  frames.reserve(100000);
  const uint64_t allocsBefore = bench::AllocationCount();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    backend->PollEvents();
    engine.Step(1.0 / 60.0);
    frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  const double count = static_cast<double>(frames.size());
  // Counted before the sort below, which allocates nothing but is kept out anyway.
  state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - allocsBefore) / count;
  std::sort(frames.begin(), frames.end());
  Figures f;
  f.medianMs = frames[frames.size() / 2];
  f.p99Ms = frames[std::min(frames.size() - 1, static_cast<size_t>(count * 0.99))];
  state.counters["median_ms"] = f.medianMs;
  state.counters["p99_ms"] = f.p99Ms;
  state.counters["draw_calls"] = backend->DrawCallsLastFrame();
  g_figures[std::string(kPathNames[static_cast<int>(path)]) + " " + std::to_string(width) + "x" +
            std::to_string(height)] = f;
}

void BM_BoardFrameGl(benchmark::State& state) { DrawBoard(state, Path::Gl); }
void BM_BoardFrameSoftware(benchmark::State& state) { DrawBoard(state, Path::Software); }
void BM_BoardFrameWindow(benchmark::State& state) { DrawBoard(state, Path::Window); }
BENCHMARK(BM_BoardFrameGl)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BoardFrameSoftware)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The same GL renderer in a window: the frame resolved onto the window and swapped.
BENCHMARK(BM_BoardFrameWindow)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->MinTime(2.0);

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

// The game executable, started, run for one frame drawn offscreen (and
// finished), then ended; no picture is written. The median of the runs is the
// figure. Mesa keeps the shaders it compiled in a cache on disk (on llvmpipe:
// the GLSL programs and its compiled draw code), so this is twofold: the cache
// as the runs before left it, which is what every launch after a player's first
// meets (the goal's case), and an empty cache for each run, a first launch,
// where every shader is compiled.
void ProcessStartToFirstFrame(benchmark::State& state, bool emptyShaderCache) {
  const std::string command = std::string(GEARSIEGE_EXECUTABLE) + " --offscreen --frames 1 > /dev/null 2>&1";
  std::vector<double> runs;
  for (auto _ : state) {
    std::string cache;
    if (emptyShaderCache) {
      std::string pattern = (std::filesystem::temp_directory_path() / "gearsiege-shader-cache-XXXXXX").string();
      if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no folder for an empty shader cache");
        break;
      }
      cache = pattern;
    }
    const std::string run = cache.empty() ? command : "env MESA_SHADER_CACHE_DIR=" + cache + " " + command;
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(run.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!cache.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(cache, ignored);
    }
    if (status != 0) {
      state.SkipWithError("the game did not run");
      break;
    }
    state.SetIterationTime(seconds);
    runs.push_back(seconds * 1000.0);
  }
  if (runs.empty()) return;
  std::sort(runs.begin(), runs.end());
  const double median = runs[runs.size() / 2];
  state.counters["median_ms"] = median;
  state.counters["median_of_goal"] = median / 150.0;
  state.SetLabel(emptyShaderCache ? "a first launch (empty shader cache); goal for later launches: <= 150 ms"
                                  : "goal: median <= 150 ms");
}
void BM_ProcessStartToFirstFrame(benchmark::State& state) { ProcessStartToFirstFrame(state, false); }
void BM_ProcessStartToFirstFrameEmptyShaderCache(benchmark::State& state) { ProcessStartToFirstFrame(state, true); }
BENCHMARK(BM_ProcessStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);
BENCHMARK(BM_ProcessStartToFirstFrameEmptyShaderCache)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nGame-sized frame, this run: median / p99 per frame, and software over each GL path\n");
  std::printf("(how many times faster it draws the frame):\n");
  for (const char* size : {"540x960", "1080x1920"}) {
    const auto sw = g_figures.find(std::string("software ") + size);
    for (const char* path : {"gl", "window"}) {
      const auto gl = g_figures.find(std::string(path) + " " + size);
      if (gl == g_figures.end() || sw == g_figures.end() || gl->second.medianMs <= 0) continue;
      std::printf("  %-10s %-7s %.2f / %.2f ms vs software %.2f / %.2f ms: median %.1fx, p99 %.1fx\n", size, path,
                  gl->second.medianMs, gl->second.p99Ms, sw->second.medianMs, sw->second.p99Ms,
                  sw->second.medianMs / gl->second.medianMs, sw->second.p99Ms / gl->second.p99Ms);
    }
  }
  reporter.PrintRatio("demo frame drawn / headless", "BM_DemoFrameDrawnOffscreen", "BM_DemoFrameHeadless");
  benchmark::Shutdown();
  return 0;
}
