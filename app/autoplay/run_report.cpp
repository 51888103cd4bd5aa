/*
 * Turns the finished seed runs into text and JSON. Summary folds the levels of all runs into one
 * entry per level index, and both Table and Json build on it; the single-seed table reads its run
 * directly. InterruptedBy and AnyStuck scan the same runs for the reason a run ended early.
 */
#include "autoplay/run_report.hpp"

#include <csignal>
#include <cstdio>
#include <map>

#include "autoplay/text_format.hpp"

namespace autoplay {

namespace {

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace

std::string RunReport::WaveText(const WaveLine& line) {
  // The casts make the arguments match %lld, since variadic arguments are not converted to fit the
  // format.
  return Format("level %d  wave %d/%d  coin %lld  gem %lld  health %.0f/%.0f  time %.1f s", line.level, line.wave,
                line.waveCount, static_cast<long long>(line.coin), static_cast<long long>(line.gem), line.health,
                line.maxHealth, line.time);
}

std::vector<LevelSummary> RunReport::Summary() const {
  std::map<int, LevelSummary> byLevel;
  for (const SeedRun& run : runs_) {
    for (const LevelResult& result : run.levels) {
      // Skipping before the map lookup matters: a level whose plays were all interrupted gets no
      // entry, so each entry has played of at least 1 and the divisions below are sound.
      if (result.interrupted) continue;  // neither won nor lost
      LevelSummary& s = byLevel[result.level];
      s.level = result.level;
      s.played += 1;
      s.won += result.won ? 1 : 0;
      s.waveCount = result.waveCount;
      s.meanWavesReached += result.wavesReached;
      s.meanGameTime += result.gameTime;
      s.meanWallTime += result.wallTime;
    }
  }
  // Until here the mean fields hold sums: game times of 100 s and 140 s add up to 240, which over
  // 2 plays gives 120. The map is ordered by level, so the result rises by level too.
  std::vector<LevelSummary> out;
  for (auto& [level, s] : byLevel) {
    s.meanWavesReached /= s.played;
    s.meanGameTime /= s.played;
    s.meanWallTime /= s.played;
    out.push_back(s);
  }
  return out;
}

int RunReport::InterruptedBy() const {
  for (const SeedRun& run : runs_)
    if (run.interruptedBy) return run.interruptedBy;
  return 0;
}

bool RunReport::AnyStuck() const {
  for (const SeedRun& run : runs_)
    if (run.stuck) return true;
  return false;
}

std::string RunReport::Table() const {
  std::string text;
  if (runs_.size() == 1) {
    text += "level  result  waves  game time  wall time\n";
    // An interrupted level still has its row here, marked "cut" whatever its won flag says; the
    // table for several seeds leaves it out.
    for (const LevelResult& r : runs_.front().levels)
      text += Format("%5d  %-6s  %2d/%-2d  %8.1f s  %7.2f s\n", r.level, r.interrupted ? "cut" : r.won ? "won" : "lost",
                     r.wavesReached,
                     r.waveCount, r.gameTime, r.wallTime);
  } else {
    text += Format("%zu seeds\n", runs_.size());
    text += "level  played  won  win rate  waves (mean)  game time (mean)  wall time (mean)\n";
    for (const LevelSummary& s : Summary())
      text += Format("%5d  %6d  %3d  %7.0f%%  %7.1f/%-2d  %14.1f s  %14.2f s\n", s.level, s.played, s.won,
                     100.0 * s.WinRate(), s.meanWavesReached, s.waveCount, s.meanGameTime, s.meanWallTime);
  }
  // These notes follow either table, because the rows do not show why a run ended early.
  for (const SeedRun& run : runs_)
    if (run.stuck) text += Format("seed %u: a level did not end within the time limit\n", run.seed);
  for (const SeedRun& run : runs_)
    if (run.interruptedBy)
      text += Format("seed %u: interrupted by signal %d (%s): the run did not finish\n", run.seed, run.interruptedBy,
                     SignalName(run.interruptedBy));
  return text;
}

nlohmann::json RunReport::Json() const {
  using nlohmann::json;
  json runs = json::array();
  for (const SeedRun& run : runs_) {
    json levels = json::array();
    for (const LevelResult& r : run.levels) {
      json waves = json::array();
      for (const WaveLine& w : r.waves)
        waves.push_back({{"wave", w.wave}, {"coin", w.coin}, {"gem", w.gem}, {"health", w.health},
                         {"maxHealth", w.maxHealth}, {"time", w.time}});
      levels.push_back({{"level", r.level}, {"won", r.won}, {"wavesReached", r.wavesReached},
                        {"waveCount", r.waveCount}, {"gameTime", r.gameTime}, {"wallTime", r.wallTime},
                        {"interrupted", r.interrupted}, {"waves", waves}});
    }
    // No signal is written as null, not as 0. Interrupted levels stay in this list under their own
    // flag, though the summary below does not count them.
    runs.push_back({{"seed", run.seed},
                    {"stuck", run.stuck},
                    {"interruptedBy", run.interruptedBy ? json(run.interruptedBy) : json(nullptr)},
                    {"levels", levels}});
  }
  json summary = json::array();
  for (const LevelSummary& s : Summary())
    summary.push_back({{"level", s.level}, {"played", s.played}, {"won", s.won}, {"winRate", s.WinRate()},
                       {"meanWavesReached", s.meanWavesReached}, {"waveCount", s.waveCount},
                       {"meanGameTime", s.meanGameTime}, {"meanWallTime", s.meanWallTime}});
  return {{"runs", runs}, {"levels", summary}};
}

}  // namespace autoplay
