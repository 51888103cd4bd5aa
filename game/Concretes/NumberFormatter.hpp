#pragma once
// The one formatter of amounts on screen: whole numbers below a thousand as they
// are, larger ones with one decimal digit and a suffix (K, M, B, T, Qa).
//
//   NumberFormatter::FormatNumber(1500, true)     -> "1.5K"
//   NumberFormatter::FormatNumber(999999, true)   -> "1000K"  (suffix picked before rounding)
//   NumberFormatter::FormatNumber(1000, false)    -> "1.0K"
//
// The decimal separator is the process's numeric locale's. The game sets none of
// its own, so it is a point unless the player's environment has chosen another.

#include <string>

class NumberFormatter {
 public:
  // `deleteZero` drops every ".0" (or, with a comma separator, ",0") from the text.
  static std::string FormatNumber(float number, bool deleteZero);
  // The same with a given decimal separator.
  static std::string FormatNumber(float number, bool deleteZero, char decimalSeparator);
};
