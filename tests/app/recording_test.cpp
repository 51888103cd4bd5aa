// Recordings and their replay: a recording starts with how the game was started
// (seed, frame length, screen, saved values), so a replay ends where the run did
// whatever the command line and the data folder say; a file made before that line
// existed replays on the command line's seed and folder; a damaged one is refused.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/run_game.hpp"
#include "support/temp_folder.hpp"

namespace {

using nlohmann::json;
using testing_support::ReadText;
using testing_support::RunGameProcess;
using testing_support::TempFolder;
using testing_support::WriteText;

const std::string kRequests = R"({"cmd":"step","frames":400}
{"cmd":"tap","target":"buy"}
{"cmd":"step","frames":30}
{"cmd":"state"}
)";

TEST(RecordingTest, TheFirstLineKeepsTheStartAndTheReplayUsesItWhateverTheFolderHoldsNow) {
  TempFolder data, files;
  const std::string recording = (files / "run.jsonl").string();
  const auto recorded = RunGameProcess(
      {"control", "--data-dir", data.Path().string(), "--seed", "4", "--record", recording}, kRequests);
  ASSERT_EQ(recorded.code, 0) << recorded.err;
  const json start = json::parse(testing_support::GameRun::Lines(ReadText(recording)).front());
  EXPECT_EQ(start["recording"], 1);
  EXPECT_EQ(start["seed"], 4);
  EXPECT_EQ(start["width"], 540);
  EXPECT_TRUE(start["saved"].is_object());

  // The recorded run changed the folder (the coins it spent are saved there); the
  // replay starts from the values as they were, on another seed's command line.
  const std::string folderBefore = ReadText(data / "preferences.json");
  const auto replay =
      RunGameProcess({"control", "--data-dir", data.Path().string(), "--seed", "99", "--replay", recording});
  ASSERT_EQ(replay.code, 0) << replay.err;
  ASSERT_EQ(replay.OutLines().size(), 1u);
  EXPECT_EQ(replay.OutLines()[0], recorded.OutLines().back());
  EXPECT_EQ(ReadText(data / "preferences.json"), folderBefore) << "the replay wrote to the data folder";
}

TEST(RecordingTest, AFileWithoutTheFirstLineReplaysOnTheCommandLinesSeed) {
  TempFolder data1, data2, files;
  const auto direct = RunGameProcess({"control", "--data-dir", data1.Path().string(), "--seed", "6"}, kRequests);
  ASSERT_EQ(direct.code, 0) << direct.err;
  std::string old;
  int frame = 0;
  for (const std::string& line : testing_support::GameRun::Lines(kRequests)) {
    old += json{{"frame", frame}, {"line", line}}.dump() + "\n";
    const json request = json::parse(line);
    if (request["cmd"] == "step") frame += request["frames"].get<int>();
    if (request["cmd"] == "tap") frame += 2;
  }
  WriteText(files / "old.jsonl", old);
  const auto replay = RunGameProcess(
      {"control", "--data-dir", data2.Path().string(), "--seed", "6", "--replay", (files / "old.jsonl").string()});
  ASSERT_EQ(replay.code, 0) << replay.err;
  EXPECT_EQ(replay.OutLines().back(), direct.OutLines().back());
}

TEST(RecordingTest, ADamagedRecordingIsRefusedInOneLine) {
  TempFolder files;
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"not JSON", "hello\n"},
      {"a start line without its fields", R"({"recording":1,"seed":"x"})" "\n"},
      {"a start line with no frame length", R"({"recording":1,"seed":1,"fixedDelta":0,"width":540,"height":960,"saved":{}})" "\n"},
      {"a request without its line", R"({"recording":1,"seed":1,"fixedDelta":0.5,"width":540,"height":960,"saved":{}})" "\n"
                                      R"({"frame":0})" "\n"},
  };
  for (const auto& c : cases) {
    WriteText(files / "bad.jsonl", c.text);
    const auto replay = RunGameProcess({"control", "--replay", (files / "bad.jsonl").string()});
    EXPECT_EQ(replay.code, 2) << c.what;
    ASSERT_EQ(replay.ErrLines().size(), 1u) << c.what << ": " << replay.err;
    EXPECT_NE(replay.err.find("--replay"), std::string::npos) << c.what << ": " << replay.err;
  }
}

}  // namespace
