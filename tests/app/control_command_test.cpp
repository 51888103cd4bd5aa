// `gearsiege control` run as its own process: requests on standard input, one
// answer line each on standard output.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/content_tables.hpp"
#include "support/run_game.hpp"
#include "support/temp_folder.hpp"

namespace {

using nlohmann::json;
using testing_support::RunGameProcess;
using testing_support::TempFolder;

// Feeds whole request scripts to control runs and compares the answer lines, the standard error
// and the exit status that come back. Lines joins the requests into the text for standard input,
// and as each request up to quit gives one line, an answer has the same index as its request.
// FinishTutorial must run before the control process on the same data folder, because it saves the
// flag that lets the first wave start without the board tutorial.
std::string Lines(const std::vector<std::string>& requests) {
  std::string text;
  for (const auto& r : requests) text += r + "\n";
  return text;
}

// A player past the board tutorial, whose first wave starts on its own.
void FinishTutorial(const TempFolder& data) {
  // On failure ASSERT_EQ leaves only this helper, and the test that called it goes on.
  ASSERT_EQ(RunGameProcess({"save", "--data-dir", data.Path().string(), "set", "IsTutorialFinished", "true"}).code, 0);
}

TEST(ControlCommandTest, AnswersEachRequestInOrderAndRefusesBadOnesWithoutStopping) {
  TempFolder data;
  FinishTutorial(data);
  // The padding alone is 1 MiB, 1048576 characters, so the JSON around it takes the line over the
  // limit.
  const std::string tooLong = R"({"cmd":"state","pad":")" + std::string(1u << 20, 'x') + "\"}";
  // The checks below refer to these rows by index. The bad requests stand between two steps, so a
  // session that stopped at one of them would lose the later answers.
  const std::vector<std::string> requests = {
      R"({"cmd":"step","frames":900})",
      R"({"cmd":"state"})",
      "step 600",                                 // not JSON
      R"({"cmd":"jump"})",                        // unknown cmd
      R"({"cmd":"step","frames":0})",             // out of range
      R"({"cmd":"tap","target":"win_close"})",    // not shown: the level is not won
      tooLong,
      R"({"cmd":"step","frames":1000,"until":"enemy_spawned"})",
      R"({"cmd":"events"})",
      R"({"cmd":"quit"})",
      R"({"cmd":"state"})",                       // after quit: never read
  };
  const auto run = RunGameProcess({"control", "--data-dir", data.Path().string()}, Lines(requests));
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> lines = run.OutLines();
  // One line fewer than the requests, for the state request that follows quit.
  ASSERT_EQ(lines.size(), requests.size() - 1);
  std::vector<json> answers;
  for (const auto& line : lines) answers.push_back(json::parse(line));

  // The time is copied from the answer itself, so this line checks the exact set of fields and
  // leaves the value to the next one, which allows for rounding.
  EXPECT_EQ(answers[0], (json{{"ok", true}, {"frame", 900}, {"time", answers[0]["time"]}, {"stopped", "frames"}}));
  // 900 frames at 60 a second make 15 s.
  EXPECT_NEAR(answers[0]["time"].get<double>(), 15.0, 1e-9);

  const json& state = answers[1]["state"];
  EXPECT_EQ(state["scene"], "level");
  EXPECT_EQ(state["coin"], 100);
  EXPECT_EQ(state["gem"], 350);
  EXPECT_EQ(state["levelIndex"], 1);
  EXPECT_EQ(state["waveIndex"], 1);
  EXPECT_EQ(state["totalEnemyCount"], 6);
  EXPECT_EQ(state["upgrades"]["criticalChance"], 0.05);
  EXPECT_EQ(state["flow"], (json{{"phase", "wave"}, {"gearsTurning", true}}));
  // Only the presence of each key is checked, so a part dropped from the snapshot is noticed even
  // where no value is compared here.
  for (const char* key : {"frame", "time", "timeScale", "scene", "coin", "gem", "levelIndex", "waveIndex", "waveCount",
                          "deadEnemyCount", "totalEnemyCount", "waveCoinEarning", "waveGemEarning", "upgrades", "flow",
                          "board", "player", "enemies", "weapons", "ui", "tutorial", "audio"})
    EXPECT_TRUE(state.contains(key)) << key;

  // These are the indexes of the five bad requests. The loop checks the shape they share, and the
  // exact messages follow.
  for (size_t i : {2u, 3u, 4u, 5u, 6u}) {
    EXPECT_EQ(answers[i]["ok"], false) << lines[i];
    EXPECT_TRUE(answers[i]["error"].is_string()) << lines[i];
  }
  EXPECT_EQ(answers[2]["error"], "request is not JSON");
  EXPECT_EQ(answers[3]["error"], "unknown cmd \"jump\"");
  EXPECT_EQ(answers[4]["error"], "\"frames\" must be from 1 to 10000000");
  EXPECT_EQ(answers[5]["error"], "target 'win_close' is not shown");
  EXPECT_EQ(answers[6]["error"], "request line is longer than 1 MiB");

  // The loading bar fills for 5 s and the level loads at the end of frame 300;
  // the first enemy of level 1 comes 5 s into the level, the second 5 s after it.
  EXPECT_EQ(answers[7]["stopped"], "until");
  // Loading takes 300 frames and each of the two waits for an enemy takes 300 more, which makes
  // 900, and the second enemy is reported on the frame after. This step therefore runs a single
  // frame, which also shows that the refused requests ran none.
  EXPECT_EQ(answers[7]["frame"], 901);

  // The board's and the interface's events are tested with them.
  std::vector<json> events;
  for (const json& e : answers[8]["events"])
    if (e["name"] == "scene_loaded" || e["name"] == "enemy_spawned") events.push_back(e);
  std::vector<std::string> names;
  for (const json& e : events) names.push_back(e["name"]);
  // The level's scene_loaded is the second, at frame 300, and the first enemy had already come
  // during the opening step of 900 frames.
  ASSERT_EQ(names, (std::vector<std::string>{"scene_loaded", "scene_loaded", "enemy_spawned", "enemy_spawned"}));
  EXPECT_EQ(events[1], (json{{"frame", 300}, {"name", "scene_loaded"}, {"scene", "level"}}));
  // The second enemy of the session has id 2, while its template is index 0, the first row of the
  // content table.
  EXPECT_EQ(events[3], (json{{"frame", 901}, {"name", "enemy_spawned"}, {"id", 2}, {"template", 0}, {"templateName", content::Tables().enemies[0].name}}));
  EXPECT_EQ(answers[9], (json{{"ok", true}}));
}

// The cases go to one session as a single script, so a refusal must also leave the line after it
// readable.
TEST(ControlCommandTest, RequestsTheReaderWouldMisreadAreRefusedAndEveryAnswerStartsWithOk) {
  TempFolder data;
  const struct {
    const char* what;
    // A std::string and not a char pointer, because the binary row holds a NUL byte that would end
    // a C string early.
    std::string line;
    // The message with a NUL in it needs its length spelled out: 12 for "unknown cmd" and its
    // space, 2 for the quotes, and 6 for st, the NUL and ate, which makes 20.
    std::string error;  // "" for an answer that succeeds
  } cases[] = {
      {"a repeated cmd (the last would win, and quit)", R"({"cmd":"state","cmd":"quit"})",
       "request is not JSON that can be read: the key \"cmd\" appears twice"},
      {"a repeated field", R"({"cmd":"pointer","x":1,"x":2,"y":3,"down":true})",
       "request is not JSON that can be read: the key \"x\" appears twice"},
      {"a repeated key deeper down", R"({"cmd":"state","extra":{"a":1,"a":2}})",
       "request is not JSON that can be read: the key \"a\" appears twice"},
      {"a byte-order mark", "\xEF\xBB\xBF" R"({"cmd":"state"})", "request starts with a byte-order mark"},
      {"a NUL inside a name", R"({"cmd":"st\u0000ate"})", std::string("unknown cmd \"st\0ate\"", 20)},
      {"binary", std::string("\x01\xff\x00{", 4), "request is not JSON"},
      {"equal keys in two objects are no repeat", R"({"cmd":"pointer","x":1,"y":3,"down":false,"o":{"x":1}})", ""},
      {"the game is still there", R"({"cmd":"step","frames":1})", ""},
  };
  std::string input;
  for (const auto& c : cases) input += c.line + "\n";
  input += R"({"cmd":"state","pad":")" + std::string(1u << 20, 'x') + "\"}\n";  // too long
  const auto run = RunGameProcess({"control", "--data-dir", data.Path().string()}, input);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> lines = run.OutLines();
  // Had the first row's repeated cmd been taken as quit, the session would have ended there and
  // the lines would be too few.
  ASSERT_EQ(lines.size(), std::size(cases) + 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i < std::size(cases) ? cases[i].what : "a line over 1 MiB");
    // This looks at the raw text, because the parsed object sorts its keys and no longer shows
    // which came first.
    EXPECT_TRUE(lines[i].starts_with(R"({"ok":)")) << lines[i];
    // The over-long line has no row in the table, so only the start of its answer is checked.
    if (i == std::size(cases)) continue;
    const json answer = json::parse(lines[i]);
    EXPECT_EQ(answer["ok"], cases[i].error.empty()) << lines[i];
    if (!cases[i].error.empty()) {
      EXPECT_EQ(answer["error"], cases[i].error);
    }
  }
}

TEST(ControlCommandTest, ItsStandardErrorHasEachLogLineOnceAndNoMarkup) {
  TempFolder data;
  FinishTutorial(data);
  // 400 frames get past the level load at frame 300, so the buy button is there to be tapped.
  const auto run = RunGameProcess({"control", "--data-dir", data.Path().string()},
                                  Lines({R"({"cmd":"step","frames":400})", R"({"cmd":"tap","target":"buy"})"}));
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> lines = run.ErrLines();
  ASSERT_FALSE(lines.empty());
  // The loading of the saved values says so for each key, once a launch.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "IsTutorialFinished data loaded"), 1) << run.err;
  // A gear costs 10 and a new player has 100 coins, so one purchase saves 90.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Coin 90 data saved"), 1) << run.err;
  // The save manager logs its lines with colour tags, which must be gone by the time they reach
  // standard error.
  EXPECT_EQ(run.err.find("<color"), std::string::npos) << run.err;
  // A line printed by two outputs at once would show up as equal neighbours, while the same line
  // may rightly return later in the run.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i], lines[i - 1]) << "twice: " << lines[i];
}

TEST(ControlCommandTest, TheSameRequestsGiveTheSameAnswersAndAReplayTheSameFinalState) {
  // Each run gets its own folder, because values saved by one run would change the start of the
  // next.
  TempFolder data1, data2, files;
  const std::string requests = Lines({R"({"cmd":"step","frames":900})", R"({"cmd":"events"})", R"({"cmd":"state"})"});
  const std::string recording = (files / "run.jsonl").string();
  const auto first =
      RunGameProcess({"control", "--data-dir", data1.Path().string(), "--seed", "9", "--record", recording}, requests);
  // This run does not record, so equal output also shows that recording leaves the game unchanged.
  const auto second = RunGameProcess({"control", "--data-dir", data2.Path().string(), "--seed", "9"}, requests);
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, second.out);

  TempFolder data3;
  const auto replay = RunGameProcess({"control", "--data-dir", data3.Path().string(), "--seed", "9", "--replay", recording});
  ASSERT_EQ(replay.code, 0) << replay.err;
  ASSERT_EQ(replay.OutLines().size(), 1u);
  // Index 2 is the answer to the state request, the third in the script. The replay's single line
  // has to match it character for character.
  EXPECT_EQ(replay.OutLines()[0], first.OutLines()[2]);
}

TEST(ControlCommandTest, UsageErrorsAndAClosedInputEndTheProcessCleanly) {
  TempFolder data;
  // Standard input closing ends the session with status 0.
  EXPECT_EQ(RunGameProcess({"control", "--data-dir", data.Path().string()}, "").code, 0);
  struct Case {
    std::vector<std::string> args;
    const char* option;
  };
  const Case cases[] = {
      {{"control", "--fixed-delta", "nan"}, "--fixed-delta"},
      {{"control", "--seed", "-1"}, "--seed"},
      {{"control", "--size", "8x8"}, "--size"},
  };
  for (const Case& c : cases) {
    auto args = c.args;
    args.push_back("--data-dir");
    args.push_back(data.Path().string());
    const auto run = RunGameProcess(args, R"({"cmd":"state"})" "\n");
    EXPECT_EQ(run.code, 2) << c.option;
    // A state request was waiting on standard input, so empty output shows that the session never
    // began to answer.
    EXPECT_EQ(run.out, "") << c.option;
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.option), std::string::npos) << run.err;
  }
}

}  // namespace
