/*
 * Runs the game from JSON lines. Run checks the arguments, then either replays a recording or
 * answers standard input line by line until a quit or the end of input. Both paths build a
 * PlayedGame and feed its Session; a replay also compares the frame of each request, and the
 * digest of its answer where one was recorded, with what happens now. Run does not return
 * normally: its paths end in Finish, which throws the exit code as a CLI11 exception.
 */
#include "control_command.hpp"

#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "control/command_line_values.hpp"
#include "control/played_game.hpp"
#include "control/recording.hpp"
#include "control/session.hpp"
#include "engine/core.hpp"
#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "save_command.hpp"

namespace {

constexpr size_t kMaxLine = 1u << 20;  // 1 MiB
constexpr int kDiverged = 1;           // a replay that went another way than its recording
constexpr int kWriteFailed = 1;        // the recording could not be written

// Seed, frame length and size are kept as text, and Run reads them, so that a bad value is
// reported in this command's own form. An empty fixedDelta means 1/60.
struct ControlArguments {
  std::optional<std::string> dataDir;
  std::string seed = "1";
  std::string fixedDelta;
  std::string size = "540x960";
  std::string record;
  std::string replay;
  bool oldRecording = false;
};

// Throws instead of calling exit, so the stack unwinds and the game, the recording and the
// preferences are destroyed on the way out.
[[noreturn]] void Finish(int code) {
  if (code == 0) throw CLI::Success();
  throw CLI::RuntimeError(code);
}

[[noreturn]] void Fail(int code, const std::string& line) {
  std::cerr << "gearsiege control: " << line << "\n" << std::flush;
  Finish(code);
}

[[noreturn]] void UsageError(const std::string& line) { Fail(2, line); }

// One line of standard input, at most kMaxLine bytes; false at the end of input.
// A longer line is read to its end and dropped, and `tooLong` is set.
bool ReadLine(std::FILE* in, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  int c;
  bool any = false;
  while ((c = std::getc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    // The newline is not counted: a line of exactly 1048576 bytes is accepted and one more byte
    // sets `tooLong`. Reading goes on to the newline, so the next call starts on a fresh line.
    if (line.size() < kMaxLine) {
      line.push_back(static_cast<char>(c));
    } else {
      tooLong = true;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // True for an empty line and for a last line without a newline; false when the input ended
  // before a single byte was read.
  return any;
}

// The saved values an old recording (one without its start line) replays on:
// the data folder's, read as they are and kept in memory; nothing is written.
std::unique_ptr<engine::PreferenceStore> FolderValuesInMemory(const std::optional<std::string>& dataDir) {
  try {
    return control::MemoryStoreWith(ReadGameSavedTexts(dataDir));
  } catch (const std::exception& e) {
    UsageError(std::string("--old-recording: the data folder's values cannot be read: ") + e.what());
  }
}

// Each path out of here throws, and Run counts on that. The frame is compared before a request is
// handled and the answer after it, so a replay stops at the first request that differs.
void Replay(const ControlArguments& args, const std::optional<std::string>& gameDataDir, uint32_t seed,
            double fixedDelta, const command_line::Size& size) {
  control::RecordingReader reader;
  std::string error;
  if (!reader.Open(args.replay, args.oldRecording, error)) UsageError("--replay " + error);
  control::PlayedGameOptions options;
  std::unique_ptr<engine::PreferenceStore> preferences;
  if (const auto& start = reader.Start()) {
    // The recorded start: its seed, frame length and screen, and the saved values
    // as they were, in memory only.
    options.seed = start->seed;
    options.fixedDelta = start->fixedDelta;
    options.width = start->width;
    options.height = start->height;
    preferences = control::MemoryStoreWith(start->saved);
  } else {
    options.seed = seed;
    options.fixedDelta = fixedDelta;
    options.width = size.width;
    options.height = size.height;
    // The subcommand's own --data-dir goes before the folder given to the whole program.
    preferences = FolderValuesInMemory(args.dataDir ? args.dataDir : gameDataDir);
  }
  control::PlayedGame game(options, std::move(preferences));
  control::Session& session = game.GetSession();
  control::RecordedRequest request;
  const std::string where = "--replay '" + args.replay + "' ";
  while (!session.QuitAsked()) {
    // False with an empty `error` is the normal end of the recording; with a text, the line could
    // not be used.
    if (!reader.Next(request, error)) {
      if (!error.empty()) UsageError(where + error);
      break;
    }
    const std::string at = where + "line " + std::to_string(request.lineNumber) + ": ";
    // A request that arrives elsewhere than it did means the game went another way
    // (another seed, another build, a changed file): nothing after it means anything.
    if (request.frame != session.Frame())
      Fail(kDiverged, at + "the request was recorded at frame " + std::to_string(request.frame) +
                          " but the replay reached it at frame " + std::to_string(session.Frame()) +
                          ": the replay has gone another way than the recorded run");
    // A line that was too long got this fixed answer when it was recorded, without reaching the
    // session, so the replay must not hand it to Handle either.
    const std::string answer = request.tooLong ? control::Session::TooLongAnswer() : session.Handle(request.line);
    if (request.answerDigest && *request.answerDigest != control::AnswerDigest(answer))
      Fail(kDiverged, at + "the answer differs from the recorded one: the replay has gone another way than the "
                           "recorded run");
  }
  std::cout << session.Handle(R"({"cmd":"state"})") << std::endl;
  Finish(0);
}

void Run(const ControlArguments& args, const std::optional<std::string>& gameDataDir) {
  std::string error;
  const auto seed = command_line::ReadSeed(args.seed, error);
  if (!seed) UsageError(error);
  double fixedDelta = 1.0 / 60.0;
  if (!args.fixedDelta.empty()) {
    const auto delta = command_line::ReadFixedDelta(args.fixedDelta, error);
    if (!delta) UsageError(error);
    fixedDelta = *delta;
  }
  const auto size = command_line::ReadSize(args.size, error);
  if (!size) UsageError(error);
  if (args.oldRecording && args.replay.empty()) UsageError("--old-recording goes with --replay");
  if (!args.record.empty() && !args.replay.empty()) UsageError("--record and --replay: one at a time");

  // Logs to standard error only, each line once; standard output carries the answers.
  engine::Log::SetDefaultSinkEnabled(false);
  engine::Log::AddSink(std::make_shared<engine::StreamLogSink>(2));
  // Does not come back: otherwise a live session would start after the replay.
  if (!args.replay.empty()) Replay(args, gameDataDir, *seed, fixedDelta, *size);

  control::RecordingWriter record;
  if (!args.record.empty() && !record.Open(args.record))
    UsageError("--record cannot write '" + args.record + "': " + record.Error());
  auto recordFailed = [&] { Fail(kWriteFailed, "--record '" + args.record + "': the recording cannot be written (" + record.Error() + ")"); };

  std::unique_ptr<engine::PreferenceStore> preferences = OpenGamePreferences(args.dataDir ? args.dataDir : gameDataDir);
  control::PlayedGameOptions options;
  options.seed = *seed;
  options.fixedDelta = fixedDelta;
  options.width = size->width;
  options.height = size->height;
  // The saved values must be taken before the move below hands `preferences` to the game, which
  // leaves this pointer null, and they have to be the ones the run starts from.
  if (record.IsOpen() &&
      !record.WriteStart({*seed, fixedDelta, size->width, size->height, control::SavedValues(*preferences)}))
    recordFailed();
  control::PlayedGame game(options, std::move(preferences));
  control::Session& session = game.GetSession();

  std::string line;
  bool tooLong = false;
  while (!session.QuitAsked() && ReadLine(stdin, line, tooLong)) {
    // Read before the request is handled, because the request may itself run frames. Replay
    // compares it with the frame it has reached before handling the same request.
    const uint64_t frame = session.Frame();
    const std::string answer = tooLong ? control::Session::TooLongAnswer() : session.Handle(line);
    // Recorded before the answer is printed, so an answer the client has received is one the
    // recording was given first.
    if (record.IsOpen() && !record.WriteRequest(frame, line, answer, tooLong)) recordFailed();
    // Flushed each time: a client that waits for its answer before sending the next request would
    // otherwise hang on a buffered pipe.
    std::cout << answer << '\n' << std::flush;
  }
  if (record.IsOpen() && !record.Close()) recordFailed();
  Finish(0);
}

}  // namespace

void AddControlCommand(CLI::App& app, const std::optional<std::string>& gameDataDir) {
  // Shared with the callback below, because the options write into this object and the callback
  // reads it after this function has returned. `gameDataDir` is captured by reference instead, so
  // the caller must keep it alive until parsing is over, and its value is read when the command
  // runs.
  auto args = std::make_shared<ControlArguments>();
  CLI::App* control = app.add_subcommand("control", "Drive the game headless through JSON-lines requests on stdin");
  control->add_option("--data-dir", args->dataDir, "Folder of the saved values");
  control->add_option("--seed", args->seed, "Seed of the game's random source")->capture_default_str();
  control->add_option("--fixed-delta", args->fixedDelta, "Seconds per frame (default 1/60)");
  control->add_option("--size", args->size, "Screen size, WIDTHxHEIGHT")->capture_default_str();
  control->add_option("--record", args->record, "Write every request with its frame and answer to FILE");
  control->add_option("--replay", args->replay,
                      "Play a recording back in memory and print the final snapshot; stops where it diverges");
  control->add_flag("--old-recording", args->oldRecording,
                    "With --replay: the recording has no start line (made before it was recorded); replay it on "
                    "--seed, --size, --fixed-delta and the data folder's values, in memory");
  control->callback([args, &gameDataDir] { Run(*args, gameDataDir); });
}
