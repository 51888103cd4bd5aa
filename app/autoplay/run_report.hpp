#pragma once
// The autoplayer's results as people and tools read them: the table at the end
// of a run, the same as JSON (--report), and a summary per level over seeds.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "autoplay/level_result.hpp"

namespace autoplay {

// One level index over every time it was played, across all seeds.
struct LevelSummary {
  int level = 0;
  int played = 0;
  int won = 0;
  double meanWavesReached = 0;
  int waveCount = 0;
  double meanGameTime = 0;
  double meanWallTime = 0;

  double WinRate() const { return played > 0 ? static_cast<double>(won) / played : 0.0; }
};

class RunReport {
 public:
  explicit RunReport(std::vector<SeedRun> runs) : runs_(std::move(runs)) {}

  const std::vector<SeedRun>& Runs() const { return runs_; }
  // Level indices in rising order.
  std::vector<LevelSummary> Summary() const;
  // One seed: a row per level played. Several: a row per level index, summed.
  std::string Table() const;
  nlohmann::json Json() const;
  // True when a run stopped on a level that would not end.
  bool AnyStuck() const;
  // The signal that stopped a run, 0 when every run finished.
  int InterruptedBy() const;

  // "wave 3/8  coin 240  gem 380  health 87/100  time 142.3 s", with the level first.
  static std::string WaveText(const WaveLine& line);

 private:
  std::vector<SeedRun> runs_;
};

}  // namespace autoplay
