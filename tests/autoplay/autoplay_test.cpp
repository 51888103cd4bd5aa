// The autoplayer on the real game: over several seeds it wins level 1 by buying,
// merging and placing gears, and loses it when it buys nothing; its recording replays to the same
// end; the command prints its lines and table, writes its report and chart, and
// refuses bad options; without a display the game plays one level headless.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "autoplay/autoplay_run.hpp"
#include "control/recording.hpp"
#include "engine/render.hpp"
#include "support/run_game.hpp"
#include "support/temp_folder.hpp"

namespace {

using nlohmann::json;
using testing_support::RunGameProcess;
using testing_support::TempFolder;

autoplay::SeedRun PlayLevels(int levels, bool buys, uint32_t seed = 1) {
  autoplay::RunOptions options;
  options.levels = levels;
  options.seed = seed;
  options.bot.buys = buys;
  autoplay::AutoplayRun run(options, std::make_unique<engine::PreferenceStore>());
  return run.Play();
}

// What must hold whatever the seed: a level won is eight waves in order, each
// line later than the one before; a level lost ends with the hero at 0.
void CheckLevelLines(const autoplay::LevelResult& level) {
  ASSERT_FALSE(level.waves.empty());
  for (size_t i = 0; i < level.waves.size(); ++i) {
    EXPECT_EQ(level.waves[i].wave, static_cast<int>(i) + 1);
    if (i > 0) {
      EXPECT_GT(level.waves[i].time, level.waves[i - 1].time);
    }
  }
  if (level.won) {
    EXPECT_EQ(level.wavesReached, 8);
    EXPECT_EQ(level.waves.size(), 8u);
    EXPECT_NEAR(level.gameTime, level.waves.back().time, 1e-9);
  } else {
    EXPECT_EQ(level.waves.back().health, 0);
  }
}

// The balance holds over seeds (docs/balance.md): a bot that buys and merges
// wins level 1 nearly always, one that buys nothing nearly never.
TEST(AutoplayTest, WinsTheFirstLevelByBuyingOnNearlyEverySeedAndLosesItWithoutBuying) {
  constexpr uint32_t kSeeds = 10;
  uint32_t wonBuying = 0, wonIdle = 0;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const autoplay::SeedRun buying = PlayLevels(1, true, seed);
    ASSERT_EQ(buying.levels.size(), 1u);
    EXPECT_EQ(buying.levels[0].level, 1);
    CheckLevelLines(buying.levels[0]);
    wonBuying += buying.levels[0].won ? 1 : 0;
    const autoplay::SeedRun idle = PlayLevels(1, false, seed);
    ASSERT_EQ(idle.levels.size(), 1u);
    CheckLevelLines(idle.levels[0]);
    wonIdle += idle.levels[0].won ? 1 : 0;
  }
  EXPECT_GE(wonBuying, kSeeds * 9 / 10) << "won by buying";
  EXPECT_LE(wonIdle, kSeeds / 10) << "won without buying";
}

// At a human pace every tap and drag comes 0.8 to 1.5 s after the last one ended
// (longer only when the bot was waiting for something to do), and the slow player
// plays the first level to its end.
TEST(AutoplayTest, AtAHumanPaceItReactsAfterAPauseAndPlaysTheFirstLevelThrough) {
  TempFolder files;
  const std::string recording = (files / "human.jsonl").string();
  autoplay::RunOptions options;
  options.levels = 1;
  options.bot.pace = autoplay::Pace::Human;
  options.recordFile = recording;
  {
    autoplay::AutoplayRun run(options, std::make_unique<engine::PreferenceStore>());
    const autoplay::SeedRun played = run.Play();
    ASSERT_EQ(played.levels.size(), 1u);
    CheckLevelLines(played.levels[0]);
  }
  control::RecordingReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(recording, false, error)) << error;
  control::RecordedRequest request;
  std::optional<uint64_t> lastEnd;
  int actions = 0, quick = 0;
  while (reader.Next(request, error)) {
    const json line = json::parse(request.line);
    const std::string cmd = line["cmd"];
    if (cmd != "tap" && cmd != "drag") continue;
    ++actions;
    if (lastEnd) {
      const uint64_t gap = request.frame - *lastEnd;
      EXPECT_GE(gap, 48u) << request.line;  // 0.8 s at 60 frames a second
      if (gap <= 90 + 4) ++quick;           // 1.5 s, and the frames the board settles
    }
    lastEnd = request.frame + (cmd == "tap" ? 2u : line.value("frames", 12u));
  }
  EXPECT_GT(actions, 20);
  EXPECT_GT(quick, actions / 2) << "most actions follow the last within the reaction time";
}

TEST(AutoplayTest, StartsAtTheLevelAskedForAsAPlayerWhoReachedIt) {
  autoplay::RunOptions options;
  options.levels = 1;
  options.startLevel = 4;
  autoplay::AutoplayRun run(options, std::make_unique<engine::PreferenceStore>());
  const autoplay::SeedRun played = run.Play();
  ASSERT_EQ(played.levels.size(), 1u);
  EXPECT_EQ(played.levels[0].level, 4);
  // No tutorial: the first wave came straight away, and the level went on past it.
  ASSERT_FALSE(played.levels[0].waves.empty());
  EXPECT_LT(played.levels[0].waves[0].time, 60.0);
}

TEST(AutoplayTest, ARecordedLevelReplaysToTheSameSnapshot) {
  TempFolder files;
  const std::string recording = (files / "level.jsonl").string();
  autoplay::RunOptions options;
  options.levels = 1;
  options.seed = 5;
  options.recordFile = recording;
  std::string last;
  {
    autoplay::AutoplayRun run(options, std::make_unique<engine::PreferenceStore>());
    const autoplay::SeedRun played = run.Play();
    ASSERT_EQ(played.levels.size(), 1u);
    last = run.Game().GetSession().Handle(R"({"cmd":"state"})");
  }
  // The replay runs in a process of its own, on a data folder that the recorded
  // run never saw: the recording carries the seed and the saved values.
  TempFolder data;
  const auto replay =
      RunGameProcess({"control", "--data-dir", data.Path().string(), "--seed", "77", "--replay", recording});
  ASSERT_EQ(replay.code, 0) << replay.err;
  ASSERT_EQ(replay.OutLines().size(), 1u);
  EXPECT_EQ(replay.OutLines()[0], last);
  const std::string phase = json::parse(last)["state"]["flow"]["phase"];
  EXPECT_TRUE(phase == "won" || phase == "lost") << phase;
  // Nothing of the replay reached the data folder.
  EXPECT_FALSE(std::filesystem::exists(data / "preferences.json"));
}

TEST(AutoplayCommandTest, PlaysTheLevelsAskedForAndReportsThem) {
  TempFolder files;
  const std::string report = (files / "run.json").string();
  const std::string chart = (files / "run.svg").string();
  const auto run = RunGameProcess({"autoplay", "--levels", "3", "--seed", "2", "--report", report, "--chart", chart});
  ASSERT_EQ(run.code, 0) << run.err;
  // A line per wave, then the table: its heading and a row per level played.
  const std::vector<std::string> lines = run.OutLines();
  size_t heading = 0;
  int waveLines = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("level ", 0) == 0 && lines[i].find(" wave ") != std::string::npos) ++waveLines;
    if (lines[i].rfind("level  result", 0) == 0) heading = i;
  }
  ASSERT_GT(heading, 0u) << run.out;
  ASSERT_EQ(lines.size(), heading + 4) << run.out;
  EXPECT_GE(waveLines, 3);

  const json results = json::parse(testing_support::ReadText(report));
  ASSERT_EQ(results["runs"].size(), 1u);
  const json& levels = results["runs"][0]["levels"];
  ASSERT_EQ(levels.size(), 3u);
  int waves = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    const json& level = levels[i];
    waves += static_cast<int>(level["waves"].size());
    // The table's row says the same as the report.
    const std::string row = lines[heading + 1 + i];
    EXPECT_NE(row.find(level["won"].get<bool>() ? "won" : "lost"), std::string::npos) << row;
    EXPECT_EQ(std::stoi(row), level["level"].get<int>()) << row;
    EXPECT_GT(level["gameTime"].get<double>(), 0);
  }
  EXPECT_EQ(waves, waveLines);

  const std::string svg = testing_support::ReadText(chart);
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_NE(svg.find("L1"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

// The key moments of a lost level, pictured at the size asked for; a picture
// already in the folder is kept.
TEST(AutoplayCommandTest, PicturesTheKeyMomentsAtTheSizeAskedFor) {
  TempFolder files;
  testing_support::WriteText((files / "chest.png").string(), "kept");
  const auto run = RunGameProcess({"autoplay", "--pace", "human", "--no-buy", "--levels", "1", "--size", "360x640",
                                   "--pictures", files.Path().string()});
  ASSERT_EQ(run.code, 0) << run.err;
  for (const char* moment : {"tutorial", "store", "lose"}) {
    const auto picture = engine::Sprite::LoadPng((files / (std::string(moment) + ".png")).string());
    ASSERT_TRUE(picture) << moment;
    EXPECT_EQ(picture->width, 360);
    EXPECT_EQ(picture->height, 640);
  }
  EXPECT_EQ(testing_support::ReadText((files / "chest.png").string()), "kept");
  EXPECT_FALSE(std::filesystem::exists(files / "win.png"));
}

TEST(AutoplayCommandTest, RefusesBadOptionsInOneLine) {
  TempFolder data;
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--levels", "0"}, "--levels wants a whole number from 1 to"},
      {{"--levels", "three"}, "--levels wants a whole number from 1 to"},
      {{"--seeds", "-2"}, "--seeds wants a whole number from 1 to"},
      {{"--seed", "x"}, "--seed wants a whole number"},
      {{"--seeds", "3", "--data-dir", data.Path().string()}, "does not take --data-dir"},
      {{"--seeds", "3", "--record", (data / "r.jsonl").string()}, "does not take --seeds"},
      {{"--report", (data / "no such folder" / "r.json").string()}, "--report cannot be written"},
      {{"--each-level"}, "--each-level wants --levels"},
      {{"--level", "0"}, "--level wants a whole number from 1 to"},
      {{"--pace", "slow"}, "--pace takes instant or human"},
      {{"--size", "10x10"}, "--size wants WIDTHxHEIGHT"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "autoplay");
    const auto run = RunGameProcess(args);
    EXPECT_EQ(run.code, 2) << c.says;
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

TEST(AutoplayCommandTest, AnInterruptedRunSaysSoInItsTableAndExitsAsTheSignalWould) {
  TempFolder files;
  const std::string report = (files / "run.json").string();
  testing_support::RunConditions stop;
  stop.signalAfterOutput = "level 2  wave 1/8";  // well into the second level
  stop.signal = SIGTERM;
  const auto run = RunGameProcess({"autoplay", "--levels", "3", "--report", report}, "", stop);
  EXPECT_EQ(run.code, 128 + SIGTERM) << run.err;
  EXPECT_NE(run.out.find("interrupted by signal 15 (SIGTERM)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    2  cut"), std::string::npos) << "the level under way is in the table: " << run.out;
  const json written = json::parse(testing_support::ReadText(report));
  EXPECT_EQ(written["runs"][0]["interruptedBy"], SIGTERM);
  ASSERT_EQ(written["runs"][0]["levels"].size(), 2u);
  EXPECT_EQ(written["runs"][0]["levels"][1]["interrupted"], true);
  EXPECT_EQ(written["levels"].size(), 1u) << "a level cut short is neither won nor lost";
}

TEST(AutoplayCommandTest, WithoutADisplayTheGamePlaysOneLevelHeadlessOnItsSeedAndFolder) {
  TempFolder files, data;
  // Another user of the machine planted a link where a fixed picture name would be.
  const std::string victim = (files / "victim.txt").string();
  testing_support::WriteText(victim, "keep me");
  std::filesystem::create_symlink(victim, files / "gearsiege-last-frame.png");
  ASSERT_EQ(RunGameProcess({"save", "--data-dir", data.Path().string(), "set", "LevelIndex", "3"}).code, 0);
  ASSERT_EQ(RunGameProcess({"save", "--data-dir", data.Path().string(), "set", "IsTutorialFinished", "true"}).code, 0);
  // The child sees no display and keeps its picture in our folder; this process
  // gets its own settings back afterwards.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}, {"TMPDIR", {}}};
  for (Saved& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("TMPDIR", files.Path().c_str(), 1);
  const auto run = RunGameProcess({"--seed", "7", "--data-dir", data.Path().string()});
  for (const Saved& s : saved) {
    if (s.value) {
      ::setenv(s.name, s.value->c_str(), 1);
    } else {
      ::unsetenv(s.name);
    }
  }
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("level  result"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("level 3  wave 1/8"), std::string::npos) << "the folder's saves were not used: " << run.out;
  const std::string said = "The last frame: ";
  const size_t at = run.out.find(said);
  ASSERT_NE(at, std::string::npos) << run.out;
  const std::filesystem::path picture = run.out.substr(at + said.size(), run.out.find('\n', at) - at - said.size());
  EXPECT_EQ(picture.parent_path().parent_path(), files.Path()) << picture;
  EXPECT_NE(picture.parent_path(), files.Path()) << "a folder of the run's own";
  EXPECT_EQ(std::filesystem::status(picture.parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_EQ(testing_support::ReadText(victim), "keep me");
  const std::string png = testing_support::ReadText(picture);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace
