// Amounts on screen: whole numbers below a thousand, suffixed tenths above.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "Concretes/NumberFormatter.hpp"

namespace {

struct Case {
  float number;
  bool deleteZero;
  char separator;
  const char* text;
};

TEST(NumberFormatterTest, EveryEdgeOfTheTable) {
  const Case cases[] = {
      {0, true, '.', "0"},
      {999, true, '.', "999"},
      {1000, true, '.', "1K"},
      {1000, false, '.', "1.0K"},
      {1500, true, '.', "1.5K"},
      {12345, true, '.', "12.3K"},
      {25000, true, '.', "25K"},
      {100500, true, '.', "100.5K"},
      {999999, true, '.', "1000K"},  // the suffix is chosen before rounding
      {1000000, true, '.', "1M"},
      {1200000, true, '.', "1.2M"},
      {2147483647.0f, true, '.', "2.1B"},
      {1e13f, true, '.', "10T"},
      {1e15f, true, '.', "1Qa"},
      {-5, true, '.', "-5"},
      {1000, true, ',', "1K"},
      {1500, true, ',', "1,5K"},
      {1000, false, ',', "1,0K"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberFormatter::FormatNumber(c.number, c.deleteZero, c.separator), c.text)
        << c.number << (c.deleteZero ? "" : " keeping zeros") << " with '" << c.separator << "'";
  }
}

TEST(NumberFormatterTest, TheSeparatorIsTheProcesssNumericLocales) {
  EXPECT_EQ(NumberFormatter::FormatNumber(1500, true), "1.5K");  // the game sets no locale
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  const char* commaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8@comma"};
  const char* found = nullptr;
  for (const char* name : commaLocales)
    if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
      found = name;
      break;
    }
  if (found) {
    EXPECT_EQ(NumberFormatter::FormatNumber(1500, true), "1,5K");
    EXPECT_EQ(NumberFormatter::FormatNumber(1000, true), "1K");
  }
  std::setlocale(LC_NUMERIC, before.c_str());
  if (!found) GTEST_SKIP() << "no locale with a decimal comma is installed";
}

}  // namespace
