#include "control_command.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "control/command_line_values.hpp"
#include "control/session.hpp"
#include "engine/backend.hpp"
#include "engine/core.hpp"
#include "engine/preferences.hpp"
#include "game_scenes.hpp"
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

  std::ifstream replay;
  if (!args.replay.empty()) {
    replay.open(args.replay);
    if (!replay) UsageError("--replay cannot read '" + args.replay + "'");
  }
  std::ofstream record;
  if (!args.record.empty()) {
    record.open(args.record, std::ios::trunc);
    if (!record) UsageError("--record cannot write '" + args.record + "'");
  }

  // Logs to standard error only; standard output carries the answers.
  engine::Log::AddSink(std::make_shared<engine::StreamLogSink>(2));
  engine::Engine engine(*seed);
  engine.SetPreferences(OpenGamePreferences(args.dataDir ? args.dataDir : gameDataDir));
  std::unique_ptr<engine::Backend> backend = engine::MakeNullBackend();
  engine::BackendOptions backendOptions;
  backendOptions.width = size->width;
  backendOptions.height = size->height;
  backendOptions.audio = false;
  if (!backend->Start(engine, backendOptions)) Finish(1);
  engine.SetBuildList(content::GameBuildList());
  engine.LoadSceneImmediately(content::kLoadingSceneIndex);

  control::SessionOptions options;
  options.width = size->width;
  options.height = size->height;
  options.fixedDelta = fixedDelta;
  control::Session session(engine, options);

  if (replay.is_open()) {
    std::string text;
    while (!session.QuitAsked() && std::getline(replay, text)) {
      const nlohmann::json entry = nlohmann::json::parse(text, nullptr, false);
      if (!entry.is_object() || !entry.contains("frame")) UsageError("--replay: '" + args.replay + "' is not a recording");
      if (entry["frame"] != session.Frame())
        engine::Log::Warning("replay: request recorded at frame " + entry["frame"].dump() + " arrives at frame " +
                             std::to_string(session.Frame()));
      if (entry.value("tooLong", false)) continue;
      if (!entry.contains("line") || !entry["line"].is_string())
        UsageError("--replay: '" + args.replay + "' is not a recording");
      session.Handle(entry["line"].get<std::string>());
    }
    std::cout << session.Handle(R"({"cmd":"state"})") << std::endl;
    Finish(0);
  }

  std::string line;
  bool tooLong = false;
  while (!session.QuitAsked() && ReadLine(stdin, line, tooLong)) {
    if (record.is_open()) {
      nlohmann::json entry = {{"frame", session.Frame()}};
      if (tooLong) {
        entry["tooLong"] = true;
      } else {
        entry["line"] = line;
      }
      record << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
    }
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
