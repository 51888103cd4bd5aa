// The busy battle of combat_bench (busy_battle.hpp) in the browser build: the
// same scene, seed and frames, timed in the page, for `make bench-web` to set
// against the native combat_bench of the same run. The result is left in
// window.battleResult: per-frame median and 99th percentile in milliseconds.
#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "busy_battle.hpp"
#include "engine/core.hpp"

namespace {
constexpr int kFrames = 1800;  // as combat_bench's iterations

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[i];
}
}  // namespace

int main() {
  engine::Engine engine{11};
  bench::BusyBattle battle(engine);
  battle.WarmUp();
  std::vector<double> frameMs;
  std::vector<double> inFlight;
  frameMs.reserve(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    const double start = emscripten_get_now();
    battle.Frame();
    frameMs.push_back(emscripten_get_now() - start);
    inFlight.push_back(static_cast<double>(bench::WeaponsInFlight()));
  }
  // The object in parentheses: its commas would split the macro's argument.
  EM_ASM({ window.battleResult = ({median: $0, p99: $1, frames: $2, weaponsInFlight: $3, enemies: $4}); },
         Percentile(frameMs, 0.5), Percentile(frameMs, 0.99), kFrames, Percentile(inFlight, 0.5),
         static_cast<double>(bench::ActiveEnemies()));
  return 0;
}
