// Frame cost of the engine core: idle components and waiting routines.
// Goal: at most 20 ns per idle component per frame, and no heap allocation per
// frame once everything waits (reported as allocs_per_frame).

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "engine/core.hpp"

namespace {

class Idle : public engine::Component {
 public:
  void OnFrame() override {}
};

class Waiter : public engine::Component {
 public:
  engine::WaitSeconds wait{0.5f};
  engine::Routine Loop() {
    while (true) co_await wait;
  }
};

void ReportPerFrame(benchmark::State& state, uint64_t allocsBefore, double perFrameItems) {
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocationCount() - allocsBefore) / frames;
  state.counters["per_item"] = benchmark::Counter(
      perFrameItems, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_IdleComponents(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Engine engine;
  // Ten components to an object, as a scene of small objects would have.
  for (int i = 0; i < count / 10; ++i) {
    auto& o = engine.CreateObject("idle");
    for (int j = 0; j < 10; ++j) o.AddComponent<Idle>();
  }
  engine.RunFrames(3);  // past every first frame
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) engine.Step(1.0 / 60.0);
  ReportPerFrame(state, before, count);
}
BENCHMARK(BM_IdleComponents)->Arg(10000);

void BM_WaitingRoutines(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Engine engine;
  std::vector<engine::Ref<Waiter>> waiters;
  for (int i = 0; i < count / 10; ++i) {
    auto& o = engine.CreateObject("waiter");
    for (int j = 0; j < 10; ++j) waiters.push_back(o.AddComponent<Waiter>());
  }
  // Staggered over the wait, so every frame resumes about 1/30 of them.
  for (size_t i = 0; i < waiters.size(); ++i) {
    if (i % static_cast<size_t>(count / 30 + 1) == 0) engine.Step(1.0 / 60.0);
    waiters[i]->StartRoutine(waiters[i]->Loop());
  }
  engine.RunFrames(60);  // every wait queue has reached its steady size
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) engine.Step(1.0 / 60.0);
  ReportPerFrame(state, before, count);
  state.counters["routines"] = static_cast<double>(engine.routines().RunningCount());
}
BENCHMARK(BM_WaitingRoutines)->Arg(10000);

void BM_IdleComponentsAndWaitingRoutines(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Engine engine;
  for (int i = 0; i < count / 10; ++i) {
    auto& o = engine.CreateObject("mixed");
    for (int j = 0; j < 10; ++j) {
      o.AddComponent<Idle>();
      auto w = o.AddComponent<Waiter>();
      w->wait.SetSeconds(0.5f + 0.001f * static_cast<float>(j + 10 * i % 97));
      w->StartRoutine(w->Loop());
    }
  }
  engine.RunFrames(120);
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) engine.Step(1.0 / 60.0);
  ReportPerFrame(state, before, count);
}
BENCHMARK(BM_IdleComponentsAndWaitingRoutines)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
