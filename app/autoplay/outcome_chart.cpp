/*
 * Draws a report as an SVG text with two bar panels over the same columns: the share of wins
 * above, game time below. Svg first reduces the report to a list of columns, one per play for a
 * single seed or one per level for several, and the drawing after that works from this list alone.
 * The time axis is scaled to the longest column before any bar is drawn, as the bars need its top.
 * Elements are appended in painting order, so later ones cover earlier ones.
 */
#include "autoplay/outcome_chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "autoplay/text_format.hpp"

namespace autoplay {

namespace {

// One bar pair of the chart.
struct Column {
  std::string label;    // under the bars
  double share = 0;     // of wins, 0 to 1
  std::string outcome;  // above the outcome bar
  double gameTime = 0;
};

// Positions are in SVG units with y growing downwards. The outcome panel covers 70 to 220 and the
// time panel 290 to 440; the gaps below them hold the labels, and the left margin holds the axis
// numbers.
constexpr double kWidth = 760;
constexpr double kLeft = 70;
constexpr double kRight = 20;
constexpr double kOutcomeTop = 70;
constexpr double kOutcomeHeight = 150;
constexpr double kTimeTop = 290;
constexpr double kTimeHeight = 150;
constexpr double kHeight = 490;

// A round step for the time axis: 1, 2 or 5 times a power of ten.
double AxisStep(double top) {
  // Aims at about four steps. For a top of 130, rough is 32.5 and power 10; 10 and 20 are too
  // small, so the step is 50. The factor 10 serves cases such as a rough of 7.5, where even 5 is
  // too small.
  const double rough = top / 4.0;
  // The lower bound keeps the logarithm away from zero.
  const double power = std::pow(10.0, std::floor(std::log10(std::max(rough, 1e-9))));
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if (f * power >= rough) return f * power;
  return 10.0 * power;
}

}  // namespace

std::string OutcomeChart::Svg() const {
  std::vector<Column> columns;
  std::string title;
  // One run shows every play in order, so a level that was lost and replayed has several columns
  // with the same label. An interrupted play has a share of 0 and is told from a loss by its "cut"
  // text. Any other number of runs uses the summary per level; with no levels the panels are drawn
  // without bars.
  if (report_.Runs().size() == 1) {
    const SeedRun& run = report_.Runs().front();
    title = Format("Autoplayer, seed %u: outcome and game time per level played", run.seed);
    for (const LevelResult& r : run.levels)
      columns.push_back({Format("L%d", r.level), r.won ? 1.0 : 0.0,
                         r.interrupted ? Format("cut w%d", r.wavesReached) : r.won ? std::string("won") : Format("lost w%d", r.wavesReached), r.gameTime});
  } else {
    title = Format("Autoplayer, %zu seeds: share of seeds that won, and mean game time, per level",
                   report_.Runs().size());
    for (const LevelSummary& s : report_.Summary())
      columns.push_back({Format("L%d", s.level), s.WinRate(), Format("%d/%d", s.won, s.played), s.meanGameTime});
  }

  std::string svg = Format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
      "font-family=\"sans-serif\" font-size=\"12\">\n",
      kWidth, kHeight, kWidth, kHeight);
  svg += Format("<rect width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", kWidth, kHeight);
  svg += Format("<text x=\"%.0f\" y=\"28\" font-size=\"15\" font-weight=\"bold\" fill=\"#222\">%s</text>\n", kLeft,
                title.c_str());

  // Legend, top right.
  svg += Format("<rect x=\"%.0f\" y=\"40\" width=\"12\" height=\"12\" fill=\"#5daa68\"/>"
                "<text x=\"%.0f\" y=\"50\" fill=\"#222\">won</text>\n",
                kWidth - kRight - 130, kWidth - kRight - 113);
  svg += Format("<rect x=\"%.0f\" y=\"40\" width=\"12\" height=\"12\" fill=\"#e4807a\"/>"
                "<text x=\"%.0f\" y=\"50\" fill=\"#222\">lost</text>\n",
                kWidth - kRight - 65, kWidth - kRight - 48);

  const double plotWidth = kWidth - kLeft - kRight;
  // The empty case avoids a division by zero.
  const double slot = columns.empty() ? plotWidth : plotWidth / static_cast<double>(columns.size());
  // The cap keeps a few columns from becoming very wide: 5 columns have slots of 134 and bars of
  // 48, while 10 have slots of 67 and bars of 46.9, which leaves a gap between them.
  const double barWidth = std::min(48.0, slot * 0.7);

  // Outcome panel: 0 to 100 %.
  svg += Format("<text x=\"%.0f\" y=\"%.0f\" fill=\"#444\">share of plays won</text>\n", kLeft, kOutcomeTop - 12);
  for (int pct = 0; pct <= 100; pct += 25) {
    // The share is turned round because y grows downwards: 100 % lies at 70, 25 % at 182.5 and 0 %
    // at 220.
    const double y = kOutcomeTop + kOutcomeHeight * (1.0 - pct / 100.0);
    svg += Format("<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", kLeft, y,
                  kWidth - kRight, y);
    svg += Format("<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#444\">%d%%</text>\n", kLeft - 8, y + 4,
                  pct);
  }
  // Time panel: 0 to a round top.
  double longest = 1.0;
  // Starting from 1 keeps the axis top above zero even when there are no columns or all times are
  // 0; the divisions by top below rely on that.
  for (const Column& c : columns) longest = std::max(longest, c.gameTime);
  const double step = AxisStep(longest);
  // Rounds up to a whole number of steps, so no bar leaves the panel: 130 with a step of 50 gives
  // 150.
  const double top = std::ceil(longest / step) * step;
  svg += Format("<text x=\"%.0f\" y=\"%.0f\" fill=\"#444\">game time (s)</text>\n", kLeft, kTimeTop - 12);
  // The small allowance keeps the topmost line when repeated adding lands slightly above top.
  for (double t = 0; t <= top + step * 0.01; t += step) {
    const double y = kTimeTop + kTimeHeight * (1.0 - t / top);
    svg += Format("<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", kLeft, y,
                  kWidth - kRight, y);
    svg += Format("<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#444\">%.0f</text>\n", kLeft - 8, y + 4, t);
  }

  for (size_t i = 0; i < columns.size(); ++i) {
    const Column& c = columns[i];
    // The half centres the bar in its slot: with 5 columns the first centre is 70 + 67 = 137 and
    // its bar starts at 113.
    const double centre = kLeft + slot * (static_cast<double>(i) + 0.5);
    const double x = centre - barWidth / 2;
    // A share of 0.7 gives 105 units of green from 115 down to 220, with 45 units of red above it
    // from 70.
    const double won = kOutcomeHeight * c.share;
    // The lost share in red under the won share's green, so a bar always spans the panel.
    svg += Format("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#e4807a\"/>\n", x, kOutcomeTop,
                  barWidth, kOutcomeHeight - won);
    svg += Format("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#5daa68\"/>\n", x,
                  kOutcomeTop + kOutcomeHeight - won, barWidth, won);
    svg += Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"11\" fill=\"#222\">%s</text>\n",
                  centre, kOutcomeTop + kOutcomeHeight + 16, c.outcome.c_str());
    // A time of 130 under a top of 150 is 130 units high, so the bar starts at 310 and its number
    // stands at 306.
    const double h = kTimeHeight * c.gameTime / top;
    svg += Format("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#5b84c4\"/>\n", x,
                  kTimeTop + kTimeHeight - h, barWidth, h);
    svg += Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"10\" fill=\"#222\">%.0f</text>\n",
                  centre, kTimeTop + kTimeHeight - h - 4, c.gameTime);
    svg += Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#222\">%s</text>\n", centre,
                  kTimeTop + kTimeHeight + 18, c.label.c_str());
  }
  // The base lines come after the bars so that they stay visible over the bars' lower edges.
  svg += Format("<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"#888\"/>\n", kLeft,
                kOutcomeTop + kOutcomeHeight, kWidth - kRight, kOutcomeTop + kOutcomeHeight);
  svg += Format("<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"#888\"/>\n", kLeft,
                kTimeTop + kTimeHeight, kWidth - kRight, kTimeTop + kTimeHeight);
  svg += "</svg>\n";
  return svg;
}

}  // namespace autoplay
