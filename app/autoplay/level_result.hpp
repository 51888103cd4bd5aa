#pragma once
// What the autoplayer saw of the levels it played: a line per wave and a result
// per level.

#include <cstdint>
#include <vector>

namespace autoplay {

// The balances and the hero's health when a wave ended (cleared, or lost in).
struct WaveLine {
  int level = 0;
  int wave = 0;
  int waveCount = 0;
  int64_t coin = 0;
  int64_t gem = 0;
  double health = 0;
  double maxHealth = 0;
  double time = 0;  // game seconds since the level began
};

struct LevelResult {
  int level = 0;
  bool won = false;
  int wavesReached = 0;  // the wave the level ended in (the last, when won)
  int waveCount = 0;
  double gameTime = 0;  // game seconds from the level's first frame to its end panel
  double wallTime = 0;  // seconds on the clock
  bool interrupted = false;  // the run was stopped (a signal) before the level ended
  std::vector<WaveLine> waves;
};

// The levels one seed played, in order.
struct SeedRun {
  uint32_t seed = 0;
  std::vector<LevelResult> levels;
  bool stuck = false;  // a level ran past the time limit without ending
  int interruptedBy = 0;  // the signal that stopped the run, 0 when none did
};

}  // namespace autoplay
