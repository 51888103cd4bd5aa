#pragma once
// The autoplayer's chart (--chart): an SVG a person can open in a browser. The
// upper panel shows each level's outcome (won or lost for one seed, the share of
// seeds that won for several), the lower one its game time.

#include <string>

#include "autoplay/run_report.hpp"

namespace autoplay {

class OutcomeChart {
 public:
  explicit OutcomeChart(const RunReport& report) : report_(report) {}
  std::string Svg() const;

 private:
  const RunReport& report_;
};

}  // namespace autoplay
