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
#include "engine/preferences.hpp"
#include "save_command.hpp"

namespace {

constexpr size_t kMaxLine = 1u << 20;  // 1 MiB

struct ControlArguments {
  std::optional<std::string> dataDir;
  std::string seed = "1";
  std::string fixedDelta;
  std::string size = "540x960";
  std::string record;
  std::string replay;
};

[[noreturn]] void Finish(int code) {
  if (code == 0) throw CLI::Success();
  throw CLI::RuntimeError(code);
}

[[noreturn]] void UsageError(const std::string& line) {
  std::cerr << "gearsiege control: " << line << "\n";
  Finish(2);
}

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
    if (line.size() < kMaxLine) {
      line.push_back(static_cast<char>(c));
    } else {
      tooLong = true;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

void Replay(const ControlArguments& args, const std::optional<std::string>& gameDataDir, uint32_t seed,
            double fixedDelta, const command_line::Size& size) {
  control::RecordingReader reader;
  std::string error;
  if (!reader.Open(args.replay, error)) UsageError("--replay " + error);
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
    preferences = OpenGamePreferences(args.dataDir ? args.dataDir : gameDataDir);
  }
  control::PlayedGame game(options, std::move(preferences));
  control::Session& session = game.GetSession();
  control::RecordedRequest request;
  while (!session.QuitAsked()) {
    if (!reader.Next(request, error)) {
      if (!error.empty()) UsageError("--replay " + error);
      break;
    }
    if (request.frame != session.Frame())
      engine::Log::Warning("replay: request recorded at frame " + std::to_string(request.frame) +
                           " arrives at frame " + std::to_string(session.Frame()));
    if (!request.tooLong) session.Handle(request.line);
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

  // Logs to standard error only; standard output carries the answers.
  engine::Log::AddSink(std::make_shared<engine::StreamLogSink>(2));
  if (!args.replay.empty()) Replay(args, gameDataDir, *seed, fixedDelta, *size);

  control::RecordingWriter record;
  if (!args.record.empty() && !record.Open(args.record)) UsageError("--record cannot write '" + args.record + "'");

  std::unique_ptr<engine::PreferenceStore> preferences = OpenGamePreferences(args.dataDir ? args.dataDir : gameDataDir);
  control::PlayedGameOptions options;
  options.seed = *seed;
  options.fixedDelta = fixedDelta;
  options.width = size->width;
  options.height = size->height;
  if (record.IsOpen()) record.WriteStart({*seed, fixedDelta, size->width, size->height, control::SavedValues(*preferences)});
  control::PlayedGame game(options, std::move(preferences));
  control::Session& session = game.GetSession();

  std::string line;
  bool tooLong = false;
  while (!session.QuitAsked() && ReadLine(stdin, line, tooLong)) {
    if (record.IsOpen()) record.WriteRequest(session.Frame(), line, tooLong);
    std::cout << (tooLong ? control::Session::TooLongAnswer() : session.Handle(line)) << '\n' << std::flush;
  }
  Finish(0);
}

}  // namespace

void AddControlCommand(CLI::App& app, const std::optional<std::string>& gameDataDir) {
  auto args = std::make_shared<ControlArguments>();
  CLI::App* control = app.add_subcommand("control", "Drive the game headless through JSON-lines requests on stdin");
  control->add_option("--data-dir", args->dataDir, "Folder of the saved values");
  control->add_option("--seed", args->seed, "Seed of the game's random source")->capture_default_str();
  control->add_option("--fixed-delta", args->fixedDelta, "Seconds per frame (default 1/60)");
  control->add_option("--size", args->size, "Screen size, WIDTHxHEIGHT")->capture_default_str();
  control->add_option("--record", args->record, "Write every request with its frame to FILE");
  control->add_option("--replay", args->replay, "Play a recording back and print the final snapshot");
  control->callback([args, &gameDataDir] { Run(*args, gameDataDir); });
}
