// Recordings and their replay: a recording starts with how the game was started
// (seed, frame length, screen, saved values), so a replay ends where the run did
// whatever the command line and the data folder say, and writes to no data
// folder; an old file without that line replays only when asked, in memory; a
// damaged one is refused with its line number; a replay that goes another way
// than its recording stops there; a recording that cannot be written ends the run.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/run_game.hpp"
#include "support/temp_folder.hpp"

namespace {

using nlohmann::json;
using testing_support::GameRun;
using testing_support::ReadText;
using testing_support::RunGameProcess;
using testing_support::TempFolder;
using testing_support::WriteText;

// Four requests give a recording five lines long, the start line included. The step ends at frame
// 400, so the tap is recorded there, and the closing state request gives the snapshot that replays
// are compared with.
const std::string kRequests = R"({"cmd":"step","frames":400}
{"cmd":"tap","target":"buy"}
{"cmd":"step","frames":30}
{"cmd":"state"}
)";

// A valid start line without its newline, so each case that builds on it has to add one before its
// next line.
const std::string kStart = R"({"recording":1,"seed":1,"fixedDelta":0.5,"width":540,"height":960,"saved":{}})";

// A player well into the game: level 7 and its balances, in a data folder.
void SaveAdvancedPlayer(const TempFolder& data) {
  // The first pair is spelled out so that the braced ones after it take its type. A failed ASSERT
  // leaves only this helper, and the calling test runs on with the failure noted.
  for (const auto& [key, value] : {std::pair{"LevelIndex", "7"}, {"Coin", "4321"}, {"IsTutorialFinished", "true"}})
    ASSERT_EQ(RunGameProcess({"save", "--data-dir", data.Path().string(), "set", key, value}).code, 0);
}

// Records a run on an empty data folder, then replays it with a different seed on the command line
// and a folder the run itself has changed. Only the values kept in the start line can bring the
// replay to the same last answer.
TEST(RecordingTest, TheFirstLineKeepsTheStartAndTheReplayUsesItWhateverTheFolderHoldsNow) {
  TempFolder data, files;
  const std::string recording = (files / "run.jsonl").string();
  const auto recorded = RunGameProcess(
      {"control", "--data-dir", data.Path().string(), "--seed", "4", "--record", recording}, kRequests);
  ASSERT_EQ(recorded.code, 0) << recorded.err;
  const std::vector<std::string> lines = GameRun::Lines(ReadText(recording));
  // One start line and one line for each of the four requests.
  ASSERT_EQ(lines.size(), 5u);
  const json start = json::parse(lines.front());
  EXPECT_EQ(start["recording"], 1);
  EXPECT_EQ(start["seed"], 4);
  EXPECT_EQ(start["width"], 540);
  EXPECT_TRUE(start["saved"].is_object());
  // Index 2 is the second request, the tap, which comes after the 400 frames stepped by the first.
  EXPECT_EQ(json::parse(lines[2])["frame"], 400);
  EXPECT_EQ(json::parse(lines[2])["answer"].get<std::string>().size(), 16u) << "each answer's digest is kept";

  // The recorded run changed the folder (the coins it spent are saved there); the
  // replay starts from the values as they were, on another seed's command line.
  const std::string folderBefore = ReadText(data / "preferences.json");
  // Seed 99 must lose to the recorded seed 4, and the coins now in the folder to the saved values
  // in the start line.
  const auto replay =
      RunGameProcess({"control", "--data-dir", data.Path().string(), "--seed", "99", "--replay", recording});
  ASSERT_EQ(replay.code, 0) << replay.err;
  ASSERT_EQ(replay.OutLines().size(), 1u);
  // A replay prints one line only, and it has to equal the recorded run's last answer, the state
  // snapshot.
  EXPECT_EQ(replay.OutLines()[0], recorded.OutLines().back());
  EXPECT_EQ(ReadText(data / "preferences.json"), folderBefore) << "the replay wrote to the data folder";
}

TEST(RecordingTest, AnOldFileWithoutTheFirstLineIsRefusedUnlessAskedForAndThenPlaysInMemory) {
  // The direct run gets a folder of its own because playing changes the saves; the replay needs
  // the values as they were before it.
  TempFolder data, played, files;
  SaveAdvancedPlayer(data);
  SaveAdvancedPlayer(played);  // the run that was recorded, on the same saves
  const auto direct = RunGameProcess({"control", "--data-dir", played.Path().string(), "--seed", "6"}, kRequests);
  ASSERT_EQ(direct.code, 0) << direct.err;
  // Builds the old form by hand, each request with the frame it was made at. With kRequests that
  // gives step at 0, tap at 400, step at 402 and state at 432.
  std::string old;
  int frame = 0;
  for (const std::string& line : GameRun::Lines(kRequests)) {
    old += json{{"frame", frame}, {"line", line}}.dump() + "\n";
    const json request = json::parse(line);
    if (request["cmd"] == "step") frame += request["frames"].get<int>();
    // A tap moves the game on by two frames, so leaving this out would place the later requests
    // too early.
    if (request["cmd"] == "tap") frame += 2;
  }
  WriteText(files / "old.jsonl", old);
  const std::string folderBefore = ReadText(data / "preferences.json");
  // Without a start line the seed has to come from the command line, so it is the direct run's 6
  // again.
  const std::vector<std::string> replayArgs = {"control", "--data-dir", data.Path().string(), "--seed", "6", "--replay",
                                               (files / "old.jsonl").string()};

  const auto refused = RunGameProcess(replayArgs);
  EXPECT_EQ(refused.code, 2);
  ASSERT_EQ(refused.ErrLines().size(), 1u) << refused.err;
  EXPECT_NE(refused.err.find("no start line"), std::string::npos) << refused.err;

  // The same arguments with the one flag added, so nothing else can explain the different outcome.
  std::vector<std::string> asked = replayArgs;
  asked.push_back("--old-recording");
  const auto replay = RunGameProcess(asked);
  ASSERT_EQ(replay.code, 0) << replay.err;
  EXPECT_EQ(replay.OutLines().back(), direct.OutLines().back());
  EXPECT_EQ(json::parse(replay.OutLines().back())["state"]["levelIndex"], 7) << "it played on the folder's values";
  // The folder is read for its starting values, as level 7 shows, but it must not be written.
  EXPECT_EQ(ReadText(data / "preferences.json"), folderBefore) << "the replay wrote the player's saves";
}

TEST(RecordingTest, ADamagedRecordingIsRefusedWithItsLineNumberBeforeAnythingRuns) {
  TempFolder files;
  const std::string fifo = (files / "fifo.jsonl").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string kRequest = "\n" R"({"frame":0,"line":"{\"cmd\":\"state\"}"})" "\n";
  const struct {
    const char* what;
    std::string text;  // written to bad.jsonl; empty: `file` is read instead
    std::string file;
    const char* says;
  } cases[] = {
      {"not JSON", "hello\n", "", "line 1"},
      {"an empty file", "", (files / "empty.jsonl").string(), "is empty"},
      {"a folder", "", files.Path().string(), "not a regular file"},
      {"a FIFO, which would block", "", fifo, "not a regular file"},
      {"a device", "", "/dev/null", "not a regular file"},
      {"a start line without its fields", R"({"recording":1,"seed":"x"})" "\n", "", "\"seed\""},
      {"a seed past 32 bits", R"({"recording":1,"seed":1099511627776,"fixedDelta":0.5,"width":540,"height":960,"saved":{}})" "\n", "", "\"seed\""},
      {"a negative seed", R"({"recording":1,"seed":-1,"fixedDelta":0.5,"width":540,"height":960,"saved":{}})" "\n", "", "\"seed\""},
      {"no frame length", R"({"recording":1,"seed":1,"fixedDelta":0,"width":540,"height":960,"saved":{}})" "\n", "", "\"fixedDelta\""},
      {"a screen too large to draw", R"({"recording":1,"seed":1,"fixedDelta":0.5,"width":16384,"height":16384,"saved":{}})" "\n", "", "\"width\""},
      {"another form", R"({"recording":2,"seed":1,"fixedDelta":0.5,"width":540,"height":960,"saved":{}})" "\n", "", "\"recording\""},
      {"a saved value that is no text", R"({"recording":1,"seed":1,"fixedDelta":0.5,"width":540,"height":960,"saved":{"Coin":5}})" "\n", "", "\"Coin\""},
      {"a repeated key", R"({"recording":1,"seed":1,"seed":2,"fixedDelta":0.5,"width":540,"height":960,"saved":{}})" "\n", "", "appears twice"},
      {"tooLong that is not true", kStart + "\n" R"({"frame":0,"tooLong":1})" "\n", "", "line 2: \"tooLong\""},
      {"a request without its line", kStart + "\n" R"({"frame":0})" "\n", "", "line 2: \"line\""},
      {"a line that is not text", kStart + "\n" R"({"frame":0,"line":5})" "\n", "", "line 2: \"line\""},
      {"a negative frame", kStart + "\n" R"({"frame":-1,"line":"{}"})" "\n", "", "line 2: \"frame\""},
      {"a fractional frame", kStart + "\n" R"({"frame":1.5,"line":"{}"})" "\n", "", "line 2: \"frame\""},
      {"a frame going back", kStart + kRequest + R"({"frame":9,"line":"{}"})" "\n" R"({"frame":3,"line":"{}"})" "\n", "", "line 4: \"frame\" 3"},
      {"a field no request has", kStart + "\n" R"({"frame":0,"line":"{}","cmd":"quit"})" "\n", "", "line 2: field \"cmd\""},
      {"an answer that is no digest", kStart + "\n" R"({"frame":0,"line":"{}","answer":"yes"})" "\n", "", "line 2: \"answer\""},
      {"damage far down, after good lines", kStart + kRequest + kRequest.substr(1) + "{oops\n", "", "line 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = c.file;
    // Cases with text share one file, rewritten each time. Of those that name a file, only
    // empty.jsonl is created here; the folder, the FIFO and the device exist already.
    if (file.empty()) {
      file = (files / "bad.jsonl").string();
      WriteText(file, c.text);
    } else if (c.text.empty() && file.ends_with("empty.jsonl")) {
      WriteText(file, "");
    }
    testing_support::RunConditions conditions;
    // Opening a FIFO for reading waits for a writer, and none ever comes here, so the run gets a
    // time limit.
    conditions.timeoutSeconds = 60;
    const auto replay = RunGameProcess({"control", "--replay", file}, "", conditions);
    EXPECT_EQ(replay.code, 2);
    EXPECT_EQ(replay.out, "");
    ASSERT_EQ(replay.ErrLines().size(), 1u) << replay.err;
    EXPECT_NE(replay.err.find("--replay"), std::string::npos) << replay.err;
    EXPECT_NE(replay.err.find(c.says), std::string::npos) << replay.err;
  }
}

// Changes one line of a good recording at a time and expects the replay to name the line where it
// first differs. The changed files are well formed, so they pass the checks on loading and fail
// only while playing.
TEST(RecordingTest, AReplayThatGoesAnotherWayStopsAtTheFirstDifferenceWithItsLine) {
  TempFolder data, files;
  SaveAdvancedPlayer(data);
  const std::string recording = (files / "run.jsonl").string();
  // Far enough into the first wave that the enemies the seed chose are on the field.
  const std::string requests = R"({"cmd":"step","frames":400}
{"cmd":"tap","target":"buy"}
{"cmd":"step","frames":1500}
{"cmd":"state"}
)";
  ASSERT_EQ(RunGameProcess({"control", "--seed", "4", "--data-dir", data.Path().string(), "--record", recording},
                           requests).code,
            0);
  std::vector<std::string> lines = GameRun::Lines(ReadText(recording));
  // Starts from the untouched lines on every call, so one case's change does not carry over into
  // the next.
  auto writeWith = [&](size_t index, const json& line) {
    std::vector<std::string> changed = lines;
    changed[index] = line.dump();
    std::string text;
    for (const auto& l : changed) text += l + "\n";
    WriteText(files / "changed.jsonl", text);
  };
  const struct {
    const char* what;
    size_t index;
    json line;
    const char* says;
  } cases[] = {
      {"another seed in the start line", 0, [&] { json s = json::parse(lines[0]); s["seed"] = 5; return s; }(), "line 5"},
      {"a request moved to another frame", 2, [&] { json r = json::parse(lines[2]); r["frame"] = 398; return r; }(), "line 3"},
      {"another answer recorded", 1, [&] { json r = json::parse(lines[1]); r["answer"] = "0123456789abcdef"; return r; }(), "line 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeWith(c.index, c.line);
    const auto replay = RunGameProcess({"control", "--replay", (files / "changed.jsonl").string()});
    // Exit code 1 is for a replay that started and then went wrong; a file refused on loading
    // gives 2.
    EXPECT_EQ(replay.code, 1);
    EXPECT_EQ(replay.out, "") << "no snapshot of a game that went elsewhere";
    ASSERT_FALSE(replay.ErrLines().empty());
    const std::string last = replay.ErrLines().back();
    EXPECT_NE(last.find(c.says), std::string::npos) << last;
    EXPECT_NE(last.find("another way"), std::string::npos) << last;
  }
}

TEST(RecordingTest, ARecordingThatCannotBeWrittenEndsTheRunWithAMessage) {
  TempFolder files;
  const std::string recording = (files / "run.jsonl").string();
  // The disk fills up once the start line is written: the first request does not fit.
  testing_support::RunConditions full;
  // The start line fits into 4096 bytes, but the first request alone carries 8192 characters of
  // note and cannot.
  full.fileSizeLimit = 4096;
  const std::string big = R"({"cmd":"step","frames":1,"note":")" + std::string(8192, 'x') + "\"}\n";
  const auto control = RunGameProcess({"control", "--record", recording}, big + kRequests, full);
  EXPECT_EQ(control.code, 1);
  EXPECT_NE(control.err.find("--record"), std::string::npos) << control.err;
  EXPECT_NE(control.err.find("cannot be written"), std::string::npos) << control.err;

  // No input is sent here, so the failure has to come from what autoplay records by itself.
  const auto autoplay = RunGameProcess({"autoplay", "--levels", "1", "--record", recording}, "", full);
  EXPECT_EQ(autoplay.code, 1);
  EXPECT_NE(autoplay.err.find("cannot be written"), std::string::npos) << autoplay.err;
}

}  // namespace
