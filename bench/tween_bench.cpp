// Frame cost of the tween step, ours against tweeny doing the same work: the
// same start and end values, the same eases (a third each of linear, out-quad
// and in-expo), restarting when a tween reaches its end, and the same writes
// (into a float array, or into transforms). The transform pair runs twice on
// tweeny's side: as three eased floats per tween (tweeny's own multi-value
// tween, which eases each value), and in the fair form, one eased share per
// tween blended into the vector as ours does. Goal: ours at most 0.8 x
// tweeny's time per frame on the float pair and the fair transform pair.
//
// The mixed benchmark runs the game's mix through whole engine frames, with
// the churn of play: count-ups, hit flashes and pulses made and ended every
// frame beside the endless ones. Goal: no heap allocation per frame
// (allocs_per_frame) once it is steady. The ratios of one run are printed at the end.

#include <benchmark/benchmark.h>


#include <algorithm>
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

// Where tween i moves from and to, by i % 3: a local position, a local scale,
// local Euler angles. Ours starts from the fresh transform, which is `from`.
struct TransformMove {
  engine::Vector3 from, to;
};
const TransformMove kMoves[3] = {{{0, 0, 0}, {3, 2, 1}}, {{1, 1, 1}, {2, 2, 2}}, {{0, 0, 0}, {0, 0, -180}}};

// The peer's write of tween i's value, as ours does it.
void WriteMove(engine::Transform& t, int i, const engine::Vector3& value) {
  switch (i % 3) {
    case 0:
      t.SetLocalPosition(value);
      break;
    case 1:
      t.SetLocalScale(value);
      break;
    default:
      t.SetLocalRotation(engine::math::Euler(value));
      break;
  }
}

void BM_TransformTweens_Ours(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Engine engine;
  auto& tweens = engine::TweenManager::Of(engine);
  for (int i = 0; i < count; ++i) {
    auto& o = engine.CreateObject("moving");
    engine::Tween t;
    switch (i % 3) {
      case 0:
        t = tweens.LocalMoveTo(o, kMoves[0].to, kDurationSeconds);
        break;
      case 1:
        t = tweens.ScaleTo(o, kMoves[1].to, kDurationSeconds);
        break;
      default:
        t = tweens.LocalRotateTo(o, kMoves[2].to, kDurationSeconds);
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
    const TransformMove& m = kMoves[i % 3];
    tweens.push_back(tweeny::from(m.from.x, m.from.y, m.from.z).to(m.to.x, m.to.y, m.to.z).during(kDurationMs));
    ViaEaseFor(tweens.back(), i / 3);
  }
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      auto& t = tweens[i];
      if (t.progress() >= 1.0f) t.seek(0.0f, true);
      const auto& v = t.step(kFrameMs);
      WriteMove(*targets[i], i, engine::Vector3(v[0], v[1], v[2]));
    }
  }
  ReportPerFrame(state, before, count);
}
BENCHMARK(BM_TransformTweens_Tweeny)->Arg(10000);

// The fair form: tweeny eases one share per tween, and the vector is blended
// from it, as ours does.
void BM_TransformTweensFair_Tweeny(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Engine engine;
  std::vector<engine::Transform*> targets;
  std::vector<tweeny::tween<float>> tweens;
  tweens.reserve(count);
  for (int i = 0; i < count; ++i) {
    targets.push_back(&engine.CreateObject("moving").transform());
    tweens.push_back(tweeny::from(0.0f).to(1.0f).during(kDurationMs));
    ViaEaseFor(tweens.back(), i / 3);
  }
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      auto& t = tweens[i];
      if (t.progress() >= 1.0f) t.seek(0.0f, true);
      const float share = t.step(kFrameMs);
      const TransformMove& m = kMoves[i % 3];
      WriteMove(*targets[i], i, m.from + (m.to - m.from) * share);
    }
  }
  ReportPerFrame(state, before, count);
}
BENCHMARK(BM_TransformTweensFair_Tweeny)->Arg(10000);

// --- the game's mix through whole engine frames: endless pulses and spins,
// fills that loop in sequences, and the churn of play: every frame some
// count-ups, hit flashes and merge pulses begin, and as many end ------------------

struct Bar : engine::Component {
  float fill = 0.0f;
  float FillAmount() const { return fill; }
  void SetFillAmount(float v) { fill = v; }
};

struct Flash : engine::Component {
  engine::Color color = engine::Color::White();
  engine::Color GetColor() const { return color; }
  void SetColor(const engine::Color& c) { color = c; }
};

// Starts its share of the churn each frame, as the game's components do.
struct Churn : engine::Component {
  int perFrame = 0;
  int shown = 0;
  int ended = 0;
  std::vector<engine::Ref<Flash>> flashes;
  size_t next = 0;
  void OnFrame() override {
    for (int i = 0; i < perFrame; ++i) {
      Flash& flash = *flashes[next++ % flashes.size()];
      // A count-up of the score, half a second.
      Tweens(*this)
          .IntTo(*this, [this] { return shown; }, [this](int32_t v) { shown = v; }, shown + 100, 0.5f)
          .SetEase(engine::Ease::Linear)
          .OnComplete([this] { ++ended; });
      // A hit flash, a tenth of a second.
      Tweens(*this).ColorTo(flash, engine::Color(1, 0.2f, 0.2f, 1), 0.1f).OnComplete([this] { ++ended; });
      // A merge pulse: up and back, a fifth of a second.
      Tweens(*this).ScaleTo(flash.sceneObject(), 1.2f, 0.1f).SetLoops(2, engine::LoopType::Yoyo);
    }
  }
};

void BM_MixedTweensEngineFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Engine engine;
  auto& tweens = engine::TweenManager::Of(engine);
  // Endless: per gear a pulse, a spin, a looping fill sequence (three records)
  // and a value read every frame: six of the tweens.
  const int gears = count / 8;
  for (int i = 0; i < gears; ++i) {
    auto& o = engine.CreateObject("gear");
    auto bar = o.AddComponent<Bar>();
    tweens.ScaleTo(o, 1.15f, 0.5f).SetLoops(-1, engine::LoopType::Yoyo);
    tweens.LocalRotateTo(o, engine::Vector3(0, 0, -180), 0.75f)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Incremental);
    Bar* b = bar.Get();
    engine::Sequence fill = tweens.NewSequence();
    fill.Append(tweens.FillTo(*b, 1.0f, 0.1f).SetEase(engine::Ease::Linear).OnComplete([b] { b->fill = 0.0f; }))
        .Append(tweens.FillTo(*b, 0.5f, 0.1f).SetEase(engine::Ease::Linear));
    fill.SetLoops(-1);
    tweens.FloatTo(*b, [b] { return b->fill; }, [](float) {}, 1.0f, 1.0f).SetLoops(-1);
  }
  // The churn: made and ended every frame. At 60 frames a second a count-up
  // lives 30 frames, a flash 6 and a pulse 12: 48 x perFrame alive at once,
  // a quarter of the tweens.
  auto churn = engine.CreateObject("hud").AddComponent<Churn>();
  churn->perFrame = std::max(1, count / 4 / 48);
  for (int i = 0; i < 64; ++i) churn->flashes.push_back(engine.CreateObject("enemy").AddComponent<Flash>());
  engine.RunFrames(120);  // the churn has reached its steady size
  const int endedBefore = churn->ended;
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) engine.Step(1.0 / 60.0);
  ReportPerFrame(state, before, static_cast<int>(tweens.Count()));
  state.counters["tweens"] = static_cast<double>(tweens.Count());
  state.counters["ended_per_frame"] = static_cast<double>(churn->ended - endedBefore) /
                                      static_cast<double>(state.iterations());
}
BENCHMARK(BM_MixedTweensEngineFrame)->Arg(10000);

// Prints ours / tweeny for each pair of the run (BM_X_Ours beside BM_X_Tweeny,
// and the fair form BM_XFair_Tweeny where there is one).
void PrintRatios(const bench::RatioReporter& reporter) {
  std::printf("\nCPU time per frame, ours / tweeny (goal: at most 0.80 on the float and fair pairs):\n");
  for (const auto& [name, time] : reporter.Times()) {
    const auto at = name.find("_Ours");
    if (at == std::string::npos) continue;
    for (const char* peerSuffix : {"_Tweeny", "Fair_Tweeny"}) {
      std::string peer = name;
      peer.replace(at, 5, peerSuffix);
      reporter.PrintRatio(name + " / " + peer, name, peer);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Unless told otherwise, five runs of each, interleaved so that a busy
  // moment of the machine falls on both sides of a pair; the medians compare.
  std::vector<char*> args(argv, argv + argc);
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i)
    repetitionsGiven = repetitionsGiven || std::string(argv[i]).starts_with("--benchmark_repetitions");
  std::string repetitions = "--benchmark_repetitions=5";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  if (!repetitionsGiven)
    for (std::string* arg : {&repetitions, &interleave, &aggregates}) args.push_back(arg->data());
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
