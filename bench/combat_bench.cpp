// Frame cost of a busy battle on the real level scene: 60 enemies walking in and
// fighting at the player character, and about 150 weapons in flight at any time
// (every weapon of the table in turn, bombs among them), thrown through the character's own
// throw requests. Enemies and the character are made too tough to die, so the
// scene stays at that size for the whole run.
//
// Goal: the whole simulation of that scene at most 0.35 ms per frame at the 99th
// percentile (2 % of a 16.7 ms frame), and no heap allocation per frame once the
// weapon pools have grown to the battle's size. Reported per frame: median and
// 99th percentile in milliseconds and as a share of the 16.7 ms frame, the mean
// allocations, and the weapons in flight (median). The thread is pinned to one
// core, and the thread CPU time per frame is given beside the wall time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "alloc_counter.hpp"
#include "busy_battle.hpp"
#include "frame_clock.hpp"
#include "engine/core.hpp"

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kGoalP99Ms = 0.35;

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[i];
}

void BM_CombatFrame(benchmark::State& state) {
  engine::Engine engine{11};
  bench::BusyBattle battle(engine);
  battle.WarmUp();
  const int core = bench::PinToCurrentCore();
  std::vector<double> frameMs;
  std::vector<double> frameCpuMs;
  std::vector<double> inFlight;
  frameMs.reserve(static_cast<size_t>(state.max_iterations));
  frameCpuMs.reserve(static_cast<size_t>(state.max_iterations));
  inFlight.reserve(static_cast<size_t>(state.max_iterations));
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = bench::AllocationCount();
    bench::FrameClock clock;
    clock.Start();
    battle.Frame();
    clock.Stop();
    allocations += bench::AllocationCount() - before;
    frameMs.push_back(clock.WallMs());
    frameCpuMs.push_back(clock.CpuMs());
    inFlight.push_back(static_cast<double>(bench::WeaponsInFlight()));
  }
  const double median = Percentile(frameMs, 0.5);
  const double p99 = Percentile(frameMs, 0.99);
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  state.counters["cpu_median_ms"] = Percentile(frameCpuMs, 0.5);
  state.counters["cpu_p99_ms"] = Percentile(frameCpuMs, 0.99);
  state.counters["core"] = core;
  state.counters["p99_share_of_frame_%"] = 100.0 * p99 / kFrameMs;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frameMs.size());
  state.counters["weapons_in_flight"] = Percentile(inFlight, 0.5);
  state.counters["enemies"] = static_cast<double>(bench::ActiveEnemies());
  state.counters["p99_of_goal"] = p99 / kGoalP99Ms;
  state.SetLabel("goal: p99 <= 0.35 ms, 0 allocations per frame");
}
BENCHMARK(BM_CombatFrame)->Iterations(1800)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
