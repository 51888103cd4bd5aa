// The board's share of a frame: a full board (the initial gear on cell 15, six
// weapon gears small and big, every other cell a plain gear of mixed value, all
// teeth colliders live) spinning through a wave of 60 s. The scene holds the
// board alone, so a frame is its physics step, the chain's steps, its tweens
// and the weapon gears' fills.
//
// Reported per frame: median and p99 in microseconds, p99 as a share of the
// 16.7 ms frame, and heap allocations once the spin is steady. Goal: p99 at
// most 0.15 ms and no allocation per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Concretes/Gear.hpp"
#include "Concretes/GearRotater.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/WeaponGear.hpp"
#include "alloc_counter.hpp"
#include "frame_clock.hpp"
#include "engine/core.hpp"
#include "engine/physics.hpp"
#include "level/level_scene.hpp"
#include "level/templates/board_templates.hpp"

namespace {

constexpr double kDelta = 1.0 / 60.0;
constexpr int kWaveFrames = 60 * 60;

void Seat(engine::Engine& e, SlotManager& board, const engine::Template& source, Slot& slot) {
  engine::SceneObject& object = *e.Instantiate(source, &slot.transform());
  object.transform().SetLocalPosition(board.GearStartPosition());
  object.GetComponent<GearBase>()->SetSlot(&slot, false, false);
}

void SeatBig(engine::Engine& e, SlotManager& board, WeaponType type, int topLeft) {
  Slot& anchor = *board.GridSlot(topLeft + 7);
  engine::SceneObject& object = *e.Instantiate(content::WeaponGearTemplate(type, true), &anchor.transform());
  object.transform().SetLocalScale(engine::Vector3(2.0f));
  object.transform().SetLocalPosition({-0.5f, 0.5f, -0.65f});
  auto& gear = *object.GetComponent<WeaponGear>();
  for (int cell : {topLeft, topLeft + 1, topLeft + 6, topLeft + 7}) gear.SetSlots(board.GridSlot(cell));
  gear.SetSlot(&anchor, true, false);
}

// The board scene, filled: every cell holds a gear or the initial gear.
void FillBoard(engine::Engine& e) {
  SlotManager& board = *SlotManager::Instance();
  SeatBig(e, board, WeaponType::Hammer, 0);
  SeatBig(e, board, WeaponType::DoubleAxe, 22);
  Seat(e, board, content::WeaponGearTemplate(WeaponType::Sword, false), *board.GridSlot(4));
  Seat(e, board, content::WeaponGearTemplate(WeaponType::Bomb, false), *board.GridSlot(18));
  Seat(e, board, content::WeaponGearTemplate(WeaponType::Sword2, false), *board.GridSlot(33));
  const engine::Template plain = content::PlainGearTemplate();
  for (int cell = 0; cell < 36; ++cell) {
    Slot& slot = *board.GridSlot(cell);
    if (!slot.IsEmpty()) continue;
    Seat(e, board, plain, slot);
    slot.ChildGear()->SetGearValue(1 + (cell * 7) % 9, true);
  }
  board.StartWeaponGearCheck();
}

void BM_FullBoardSpinningThroughAWave(benchmark::State& state) {
  engine::Engine e(1);
  e.SetBuildList({{"Board", [](engine::Engine& engine) {
                     content::LevelParts parts{engine};
                     content::BuildBoard(parts);
                   }}});
  e.LoadSceneImmediately(0);
  e.Step(kDelta);  // the board's first frame builds the grid
  FillBoard(e);
  // Ten seconds of spin first: every pool and buffer at its size.
  for (int i = 0; i < 600; ++i) e.Step(kDelta);

  const int core = bench::PinToCurrentCore();
  std::vector<double> micros;
  std::vector<double> cpuMicros;
  micros.reserve(kWaveFrames);
  cpuMicros.reserve(kWaveFrames);
  uint64_t steps0 = 0;
  for (const auto& rotater : e.FindObjectsOfType<GearRotater>()) steps0 += rotater->StepCount();
  const engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(e);
  double refiled = 0, pairTests = 0;
  const uint64_t allocs = bench::AllocationCount();
  for (auto _ : state) {
    bench::FrameClock clock;
    clock.Start();
    e.Step(kDelta);
    clock.Stop();
    micros.push_back(clock.WallMs() * 1e3);
    cpuMicros.push_back(clock.CpuMs() * 1e3);
    refiled += static_cast<double>(physics.LastStepCounts().refiled);
    pairTests += static_cast<double>(physics.LastStepCounts().pairTests);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - allocs) / frames;
  state.counters["refiled_per_frame"] = refiled / frames;
  state.counters["pair_tests_per_frame"] = pairTests / frames;
  state.counters["pairs"] = static_cast<double>(physics.LastStepCounts().pairs);
  uint64_t steps = 0;
  for (const auto& rotater : e.FindObjectsOfType<GearRotater>()) steps += rotater->StepCount();
  state.counters["chain_steps_per_frame"] = static_cast<double>(steps - steps0) / frames;
  std::sort(micros.begin(), micros.end());
  const double median = micros[micros.size() / 2];
  const double p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.counters["median_us"] = median;
  state.counters["p99_us"] = p99;
  std::sort(cpuMicros.begin(), cpuMicros.end());
  state.counters["cpu_median_us"] = cpuMicros[cpuMicros.size() / 2];
  state.counters["cpu_p99_us"] = cpuMicros[std::min(cpuMicros.size() - 1, cpuMicros.size() * 99 / 100)];
  state.counters["core"] = core;
  state.counters["p99_of_frame"] = p99 / (kDelta * 1e6);
  state.counters["p99_of_goal"] = p99 / 150.0;
  state.SetLabel("goal: p99 <= 150 us, 0 allocations per frame");
}

BENCHMARK(BM_FullBoardSpinningThroughAWave)->Iterations(kWaveFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
