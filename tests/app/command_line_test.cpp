// The game's command line as a new user meets it: usage errors are one short
// line and status 2, and nothing runs before the options are known to be good.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_game.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::RunGameProcess;
using testing_support::TempFolder;

TEST(CommandLineTest, AUsageErrorIsOneLineNamingTheOptionAndWhatItTakes) {
  struct Case {
    std::vector<std::string> args;
    const char* says;  // a piece of the line
  };
  const Case cases[] = {
      {{"--frames", "-5"}, "--frames wants a whole number from 1 to 10000000"},
      {{"--frames", "0"}, "--frames wants a whole number from 1 to 10000000"},
      {{"--frames", "2e3"}, "--frames"},
      {{"--fixed-delta", "nan"}, "--fixed-delta wants seconds per frame, more than 0 and at most 1"},
      {{"--fixed-delta", "1e308"}, "--fixed-delta"},
      {{"--fixed-delta", "0"}, "--fixed-delta"},
      {{"--seed", "4294967296"}, "--seed wants a whole number from 0 to 4294967295"},
      {{"--size", "10x10"}, "--size wants WIDTHxHEIGHT, each from 16 to 16384"},
      {{"--size", "wide"}, "--size"},
      {{"--screenshot", "shot.jpg"}, "--screenshot wants a file name ending in .png"},
      {{"--scene", "menu"}, "--scene"},
      {{"--offscreen"}, "--offscreen draws, --headless does not"},
      {{"--bogus"}, "--bogus"},
  };
  TempFolder data;
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--headless", "--data-dir", data.Path().string()});
    const auto run = RunGameProcess(args);
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 200u) << run.err;
  }
}

TEST(CommandLineTest, AScreenshotThatCannotBeWrittenIsRefusedBeforeAnyFrameRuns) {
  TempFolder data;
  const auto start = std::chrono::steady_clock::now();
  // Millions of frames would take minutes: the refusal must come first.
  const auto run = RunGameProcess({"--screenshot", (data / "no-such-folder" / "shot.png").string(), "--frames",
                                   "5000000", "--data-dir", data.Path().string()});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("--screenshot cannot be written"), std::string::npos) << run.err;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_FALSE(std::filesystem::exists(data / "no-such-folder"));
}

TEST(CommandLineTest, WithNoArgumentsButHeadlessTheGameRunsTheLevel) {
  TempFolder data;
  const auto run = RunGameProcess({"--headless", "--frames", "420", "--data-dir", data.Path().string()});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("Ran scene 'level'"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("coin 100, gem 350"), std::string::npos) << run.out;
}

}  // namespace
