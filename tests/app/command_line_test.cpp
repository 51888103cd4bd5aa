// The game's command line as a new user meets it: usage errors are one short
// line and status 2, and nothing runs before the options are known to be good.

#include <sys/stat.h>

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

// Starts the game as a separate process with bad options, unusable output files and one good
// command line, then checks the exit status, both output streams and what is left on disk. The
// refusals are mostly tables of cases run in a loop, where SCOPED_TRACE names the row that failed.
// Runs that are meant to play get a temporary data folder, so they start without saved values.
TEST(CommandLineTest, AUsageErrorIsOneLineNamingTheOptionAndWhatItTakes) {
  struct Case {
    std::vector<std::string> args;
    const char* says;  // a piece of the line
  };
  // Several rows sit just outside a range: 0 is one below the least frame count, and 4294967296 is
  // one above the largest seed. 8192x8192 keeps each side in range but has 67108864 pixels, twice
  // the limit on the whole picture.
  const Case cases[] = {
      {{"--frames", "-5"}, "--frames wants a whole number from 1 to 10000000"},
      {{"--frames", "0"}, "--frames wants a whole number from 1 to 10000000"},
      {{"--frames", "2e3"}, "--frames"},
      {{"--fixed-delta", "nan"}, "--fixed-delta wants seconds per frame, more than 0 and at most 1"},
      {{"--fixed-delta", "1e308"}, "--fixed-delta"},
      {{"--fixed-delta", "0"}, "--fixed-delta"},
      {{"--seed", "4294967296"}, "--seed wants a whole number from 0 to 4294967295"},
      {{"--size", "10x10"}, "--size wants WIDTHxHEIGHT (such as 540x960), each side from 16 to 8192"},
      {{"--size", "16384x16384"}, "--size"},  // more than the renderer can draw
      {{"--size", "8192x8192"}, "at most 33554432 pixels"},
      {{"--size", "wide"}, "--size"},
      {{"--screenshot", "shot.jpg"}, "--screenshot wants a file name ending in .png"},
      {{"--scene", "menu"}, "--scene"},
      {{"--offscreen"}, "--offscreen draws, --headless does not"},
      {{"--bogus"}, "--bogus"},
  };
  TempFolder data;
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The valid options go in front, so the row's own option is the one refused. The --offscreen
    // row depends on this --headless, since it is the pair that clashes.
    args.insert(args.begin(), {"--headless", "--data-dir", data.Path().string()});
    const auto run = RunGameProcess(args);
    // Rows such as --bogus have a single argument, so the second is read only when it exists.
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // A whole help text joined into one line would pass the line count, but not this limit.
    EXPECT_LT(run.err.size(), 200u) << run.err;
  }
}

// Covers both ways to give an empty value, a separate empty argument and a trailing "=", for the
// plain game and for its control, autoplay and save commands.
TEST(CommandLineTest, AnEmptyOptionValueIsAUsageErrorNotAnOptionLeftOut) {
  TempFolder data;
  const std::string dir = data.Path().string();
  const std::vector<std::vector<std::string>> cases = {
      {"--headless", "--frames", ""},
      {"--headless", "--fixed-delta", ""},
      {"--headless", "--seed", ""},
      {"--screenshot", ""},
      {"--headless", "--data-dir", ""},
      {"--headless", "--size", ""},
      {"control", "--record", ""},
      {"control", "--replay", ""},
      {"control", "--data-dir", ""},
      {"control", "--seed="},
      {"autoplay", "--levels", ""},
      {"autoplay", "--report", ""},
      {"autoplay", "--chart", ""},
      {"autoplay", "--record", ""},
      {"autoplay", "--data-dir", ""},
      {"save", "--data-dir", "", "list"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += "'" + a + "' ";
    SCOPED_TRACE(shown);
    // A control run that did start would read this request, answer it on standard output and end,
    // and the checks below would catch that.
    const auto run = RunGameProcess(args, R"({"cmd":"quit"})" "\n");
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "") << "it ran";
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    // The line names the option: "--frames: wants a value, not an empty one".
    std::string option;
    // The option is the argument before an empty one, or the argument itself without its "=". So
    // "--seed=" gives "--seed", and an empty string after "--screenshot" gives "--screenshot".
    // Because of args[i - 1], no row may begin with an empty string.
    for (size_t i = 0; i < args.size(); ++i)
      if (args[i].empty() || args[i].ends_with("=")) option = args[i].empty() ? args[i - 1] : args[i].substr(0, args[i].size() - 1);
    EXPECT_NE(run.err.find(option + ":"), std::string::npos) << run.err;
  }
}

TEST(CommandLineTest, AnOutputThatIsNotARegularFileIsRefusedAndNothingWaitsOnIt) {
  TempFolder data, files;
  const std::string fifo = (files / "out.png").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string dir = data.Path().string();
  const struct {
    std::vector<std::string> args;
    std::string input;
    int code;
    const char* says;  // on standard error, or in the answer
  } cases[] = {
      {{"--screenshot", fifo, "--frames", "1", "--data-dir", dir}, "", 2, "--screenshot cannot be written"},
      {{"--screenshot", files.Path().string() + "/", "--frames", "1", "--data-dir", dir}, "", 2, "--screenshot"},
      {{"autoplay", "--levels", "1", "--report", fifo}, "", 2, "--report cannot be written"},
      {{"autoplay", "--levels", "1", "--chart", "/dev/null"}, "", 2, "--chart cannot be written"},
      {{"autoplay", "--levels", "1", "--record", fifo}, "", 2, "--record cannot be written"},
      {{"control", "--data-dir", dir, "--record", fifo}, "", 2, "--record cannot write"},
      {{"control", "--data-dir", dir}, R"({"cmd":"screenshot","file":")" + fifo + "\"}\n", 0, "is a FIFO, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args[1]);
    testing_support::RunConditions conditions;
    conditions.timeoutSeconds = 60;  // a run that opened the FIFO would wait for ever
    const auto run = RunGameProcess(c.args, c.input, conditions);
    EXPECT_EQ(run.code, c.code) << run.err;
    // Command-line refusals arrive on standard error, while the control session puts its refusal
    // in a JSON answer and still ends with status 0, so both streams are searched.
    EXPECT_NE((run.err + run.out).find(c.says), std::string::npos) << run.err << run.out;
  }
  // A refused run must not have replaced the FIFO with a regular file, as a rename over it would.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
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
  // The check for a writable path must not create the missing folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(data / "no-such-folder"));
}

// In a control session the level loads at the end of frame 300, so 420 frames are enough to be
// inside it when the run reports.
TEST(CommandLineTest, WithNoArgumentsButHeadlessTheGameRunsTheLevel) {
  TempFolder data;
  const auto run = RunGameProcess({"--headless", "--frames", "420", "--data-dir", data.Path().string()});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("Ran scene 'level'"), std::string::npos) << run.out;
  // The data folder is new, so these are the amounts that a player starts with.
  EXPECT_NE(run.out.find("coin 100, gem 350"), std::string::npos) << run.out;
}

}  // namespace
