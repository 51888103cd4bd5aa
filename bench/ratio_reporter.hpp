#pragma once
// A console reporter that keeps each benchmark's time per iteration, so that a
// program comparing us with a peer library can print the ratios of one run.
// With repetitions it keeps the median. Times are CPU times: the benchmarks
// run on one thread, and on a shared machine the wall clock also counts the
// time the thread waited for a core.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = run.GetAdjustedCPUTime();
        medians_[name] = true;
      } else if (run.run_type == Run::RT_Iteration && !medians_[name]) {
        times_[name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const std::map<std::string, double>& Times() const { return times_; }

  // Prints "label: ours / peer" when both ran.
  void PrintRatio(const std::string& label, const std::string& ours, const std::string& peer) const {
    const auto a = times_.find(ours), b = times_.find(peer);
    if (a == times_.end() || b == times_.end() || b->second <= 0.0) return;
    std::printf("  %-40s %.2f\n", label.c_str(), a->second / b->second);
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, bool> medians_;
};

}  // namespace bench
