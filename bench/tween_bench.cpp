// Frame cost of the tween step, ours against tweeny doing the same work: the
// same start and end values, the same eases (a third each of linear, out-quad
// and in-expo), restarting when a tween reaches its end, and the same writes
// (into a float array, or into transforms). Goal: ours at most 1.0 x tweeny's
// time per frame, and no heap allocation per frame once the tweens run
// (allocs_per_frame). The ratios of one run are printed at the end.

#include <benchmark/benchmark.h>


#include <cstdio>
#include <string>
#include <vector>
#include <tweeny/tweeny.h>

#include "alloc_counter.hpp"
#include "ratio_reporter.hpp"
#include "engine/core.hpp"
#include "engine/tween.hpp"

namespace {

constexpr int kFrameMs = 16;
constexpr float kFrameSeconds = kFrameMs / 1000.0f;
// tweeny keeps durations in 16-bit milliseconds.
constexpr int kDurationMs = 60000;
constexpr float kDurationSeconds = kDurationMs / 1000.0f;

engine::Ease EaseFor(int i) {
  switch (i % 3) {
    case 0:
      return engine::Ease::Linear;
    case 1:
      return engine::Ease::OutQuad;
    default:
      return engine::Ease::InExpo;
  }
}

template <typename Tween>
void ViaEaseFor(Tween& t, int i) {
  switch (i % 3) {
    case 0:
      t.via(tweeny::easing::linear);
      break;
    case 1:
      t.via(tweeny::easing::quadraticOut);
      break;
    default:
      t.via(tweeny::easing::exponentialIn);
      break;
  }
}

void ReportPerFrame(benchmark::State& state, uint64_t allocsBefore, int items) {
  state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - allocsBefore) /
                                       static_cast<double>(state.iterations());
  state.counters["per_tween"] = benchmark::Counter(
      items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// --- float tweens ----------------------------------------------------------------

void BM_FloatTweens_Ours(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Engine engine;
  auto& tweens = engine::TweenManager::Of(engine);
  std::vector<float> values(count, 0.0f);
  auto& holder = engine.CreateObject("values");
  for (int i = 0; i < count; ++i) {
    float* v = &values[i];
    tweens.FloatTo(holder, [v] { return *v; }, [v](float x) { *v = x; }, 1.0f, kDurationSeconds)
        .SetEase(EaseFor(i))
        .SetLoops(-1);
  }
  tweens.Update(0.0f, 0.0f);  // every tween has started
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    tweens.Update(kFrameSeconds, kFrameSeconds);
    benchmark::DoNotOptimize(values.data());
  }
  ReportPerFrame(state, before, count);
}
BENCHMARK(BM_FloatTweens_Ours)->Arg(10000);

void BM_FloatTweens_Tweeny(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<float> values(count, 0.0f);
  std::vector<tweeny::tween<float>> tweens;
  tweens.reserve(count);
  for (int i = 0; i < count; ++i) {
    tweens.push_back(tweeny::from(0.0f).to(1.0f).during(kDurationMs));
    ViaEaseFor(tweens.back(), i);
  }
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      auto& t = tweens[i];
      if (t.progress() >= 1.0f) t.seek(0.0f, true);
      values[i] = t.step(kFrameMs);
    }
    benchmark::DoNotOptimize(values.data());
  }
  ReportPerFrame(state, before, count);
}
BENCHMARK(BM_FloatTweens_Tweeny)->Arg(10000);

// --- transform tweens: a third each of local position, local scale and local
// Euler rotation ------------------------------------------------------------------

void BM_TransformTweens_Ours(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Engine engine;
  auto& tweens = engine::TweenManager::Of(engine);
  for (int i = 0; i < count; ++i) {
    auto& o = engine.CreateObject("moving");
    engine::Tween t;
    switch (i % 3) {
      case 0:
        t = tweens.LocalMoveTo(o, {3, 2, 1}, kDurationSeconds);
        break;
      case 1:
        t = tweens.ScaleTo(o, {2, 2, 2}, kDurationSeconds);
        break;
      default:
        t = tweens.LocalRotateTo(o, engine::Vector3(0, 0, -180), kDurationSeconds);
        break;
    }
    t.SetEase(EaseFor(i / 3)).SetLoops(-1);
  }
  tweens.Update(0.0f, 0.0f);
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) tweens.Update(kFrameSeconds, kFrameSeconds);
  ReportPerFrame(state, before, count);
}
BENCHMARK(BM_TransformTweens_Ours)->Arg(10000);

void BM_TransformTweens_Tweeny(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Engine engine;
  std::vector<engine::Transform*> targets;
  std::vector<tweeny::tween<float, float, float>> tweens;
  tweens.reserve(count);
  for (int i = 0; i < count; ++i) {
    targets.push_back(&engine.CreateObject("moving").transform());
    switch (i % 3) {
      case 0:
        tweens.push_back(tweeny::from(0.0f, 0.0f, 0.0f).to(3.0f, 2.0f, 1.0f).during(kDurationMs));
        break;
      case 1:
        tweens.push_back(tweeny::from(1.0f, 1.0f, 1.0f).to(2.0f, 2.0f, 2.0f).during(kDurationMs));
        break;
      default:
        tweens.push_back(tweeny::from(0.0f, 0.0f, 0.0f).to(0.0f, 0.0f, -180.0f).during(kDurationMs));
        break;
    }
    ViaEaseFor(tweens.back(), i / 3);
  }
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      auto& t = tweens[i];
      if (t.progress() >= 1.0f) t.seek(0.0f, true);
      const auto& v = t.step(kFrameMs);
      const engine::Vector3 value(v[0], v[1], v[2]);
      switch (i % 3) {
        case 0:
          targets[i]->SetLocalPosition(value);
          break;
        case 1:
          targets[i]->SetLocalScale(value);
          break;
        default:
          targets[i]->SetLocalRotation(engine::math::Euler(value));
          break;
      }
    }
  }
  ReportPerFrame(state, before, count);
}
BENCHMARK(BM_TransformTweens_Tweeny)->Arg(10000);

// --- the game's mix through whole engine frames: endless pulses and spins, fills
// with callbacks, sequences that loop, count-ups that end and are made anew ------

void BM_MixedTweensEngineFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Engine engine;
  auto& tweens = engine::TweenManager::Of(engine);
  int completions = 0;
  struct Bar : engine::Component {
    float fill = 0.0f;
    float FillAmount() const { return fill; }
    void SetFillAmount(float v) { fill = v; }
  };
  for (int i = 0; i < count / 4; ++i) {
    auto& o = engine.CreateObject("gear");
    auto bar = o.AddComponent<Bar>();
    tweens.ScaleTo(o, 1.15f, 0.5f).SetLoops(-1, engine::LoopType::Yoyo);
    tweens.LocalRotateTo(o, engine::Vector3(0, 0, -180), 0.75f)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Incremental);
    engine::Sequence fill = tweens.NewSequence();
    fill.Append(tweens.FillTo(*bar, 1.0f, 0.1f).SetEase(engine::Ease::Linear).OnComplete([bar, &completions] {
          bar->fill = 0.0f;
          ++completions;
        }))
        .Append(tweens.FillTo(*bar, 0.5f, 0.1f).SetEase(engine::Ease::Linear));
    fill.SetLoops(-1);
    tweens.FloatTo(*bar, [bar] { return bar->fill; }, [](float) {}, 1.0f, 1.0f)
        .SetLoops(-1)
        .OnUpdate([&completions] { benchmark::DoNotOptimize(completions); });
  }
  engine.RunFrames(120);
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) engine.Step(1.0 / 60.0);
  ReportPerFrame(state, before, count);
  state.counters["tweens"] = static_cast<double>(tweens.Count());
}
BENCHMARK(BM_MixedTweensEngineFrame)->Arg(10000);

// Prints ours / tweeny for each pair of the run (BM_Ours... beside BM_Tweeny...).
void PrintRatios(const bench::RatioReporter& reporter) {
  std::printf("\nTime per frame, ours / tweeny (goal: at most 1.00):\n");
  for (const auto& [name, time] : reporter.Times()) {
    const auto at = name.find("_Ours");
    if (at == std::string::npos) continue;
    std::string peer = name;
    peer.replace(at, 5, "_Tweeny");
    reporter.PrintRatio(name + " / " + peer, name, peer);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
