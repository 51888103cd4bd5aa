// Amounts on screen: whole numbers below a thousand, suffixed tenths above.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Concretes/NumberFormatter.hpp"
#include "support/temp_folder.hpp"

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

// A numeric locale whose decimal separator is a comma, compiled into `folder`
// from a four-line definition so that the test needs no installed locale.
// Returns its name for setlocale once LOCPATH points at `folder`, or "".
std::string CompileCommaLocale(const testing_support::TempFolder& folder) {
  testing_support::WriteText(folder / "comma.def",
                             "LC_NUMERIC\n"
                             "decimal_point \"<U002C>\"\n"
                             "thousands_sep \"\"\n"
                             "grouping -1\n"
                             "END LC_NUMERIC\n");
  // -c: the other categories are left undefined on purpose.
  const std::string command = "localedef -c -i '" + (folder / "comma.def").string() + "' -f ANSI_X3.4-1968 '" +
                              (folder / "comma").string() + "' >/dev/null 2>&1";
  // It reports the categories left out with a non-zero status; the compiled file tells.
  [[maybe_unused]] const int status = std::system(command.c_str());
  return std::filesystem::exists(folder / "comma" / "LC_NUMERIC") ? "comma" : "";
}

TEST(NumberFormatterTest, TheSeparatorIsTheProcesssNumericLocales) {
  EXPECT_EQ(NumberFormatter::FormatNumber(1500, true), "1.5K");  // the game sets no locale
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  testing_support::TempFolder folder;
  const char* oldLocPath = std::getenv("LOCPATH");
  const std::string savedLocPath = oldLocPath ? oldLocPath : "";
  const std::string compiled = CompileCommaLocale(folder);
  ::setenv("LOCPATH", folder.Path().c_str(), 1);
  const bool comma = !compiled.empty() && std::setlocale(LC_NUMERIC, compiled.c_str()) &&
                     std::localeconv()->decimal_point[0] == ',';
  if (comma) {
    EXPECT_EQ(NumberFormatter::FormatNumber(1500, true), "1,5K");
    EXPECT_EQ(NumberFormatter::FormatNumber(1000, true), "1K");
    EXPECT_EQ(NumberFormatter::FormatNumber(1000, false), "1,0K");
    EXPECT_EQ(NumberFormatter::FormatNumber(999, true), "999");
  }
  std::setlocale(LC_NUMERIC, before.c_str());
  if (oldLocPath) {
    ::setenv("LOCPATH", savedLocPath.c_str(), 1);
  } else {
    ::unsetenv("LOCPATH");
  }
  EXPECT_EQ(NumberFormatter::FormatNumber(1500, true), "1.5K");
  if (!comma) GTEST_SKIP() << "localedef could not make a locale with a decimal comma";
}

}  // namespace
