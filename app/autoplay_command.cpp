/*
 * Adds the autoplay subcommand, which reads its options, lets the bot play and reports the
 * outcome. The parser's callback calls Run: it checks the options, plays the seeds one after
 * another, and builds one report for the table, the JSON and the chart. Run ends through Finish,
 * which throws the exit code to the parser's caller, so nothing after it runs.
 * PlayOneLevelHeadless plays a single level in much the same way but returns its code. Both
 * install the signal handlers before play and hand SignalSeen to the run, which can thereby learn
 * of a stop request.
 */
#include "autoplay_command.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "autoplay/autoplay_run.hpp"
#include "autoplay/outcome_chart.hpp"
#include "autoplay/run_report.hpp"
#include "control/command_line_values.hpp"
#include "engine/log.hpp"
#include "engine/output_file.hpp"
#include "engine/preferences.hpp"
#include "engine/sdl_backend.hpp"
#include "save_command.hpp"

namespace {

// Numbers stay text until Run parses them, so that it can check their ranges and word the errors
// itself. An empty string counts as not given.
struct AutoplayArguments {
  std::string levels;
  std::string level;
  bool eachLevel = false;
  std::string seed = "1";
  std::string seeds = "1";
  std::optional<std::string> dataDir;
  std::string report;
  std::string chart;
  std::string record;
  bool watch = false;
  bool noBuy = false;
  std::string pace = "instant";
  std::string size = "540x960";
  std::string pictures;
};

// The game's warnings and errors, to standard error; its chatter (a line for
// every saved value) would bury the bot's own lines.
class WarningSink : public engine::StreamLogSink {
 public:
  WarningSink() : engine::StreamLogSink(2) {}
  void Write(const engine::LogLine& line) override {
    // Only Info lines are dropped; other levels go on to the base sink.
    if (line.level != engine::LogLevel::Info) engine::StreamLogSink::Write(line);
  }
};

void SendLogToStandardError() {
  static const auto sink = std::make_shared<WarningSink>();
  engine::Log::SetDefaultSinkEnabled(false);
  engine::Log::AddSink(sink);
}

// The limits also keep the sums in Run small: the first level plus the number of levels is at most
// 20,000.
constexpr int kMaxLevels = 10'000;
constexpr int kMaxSeeds = 10'000;

// Ends the command by exception, 0 as CLI::Success and other codes as CLI::RuntimeError, so the
// caller has to catch them. Unlike a call to exit, this destroys the local objects on the way out,
// a run in play among them.
[[noreturn]] void Finish(int code) {
  if (code == 0) throw CLI::Success();
  throw CLI::RuntimeError(code);
}

[[noreturn]] void Fail(int code, const std::string& line) {
  std::cerr << "gearsiege autoplay: " << line << "\n";
  Finish(code);
}

[[noreturn]] void UsageError(const std::string& line) { Fail(2, line); }

// A handler may write only a few kinds of object, and this type is one of them. It is not reset,
// so a signal seen once stays seen for later runs in the process.
volatile std::sig_atomic_t stopSignal = 0;

void RememberSignal(int signal) { stopSignal = signal; }

// SIGINT, SIGTERM and SIGHUP end the run after the bot's current move, so the
// table can say how far it got. Installed before any window opens, so that the
// window's library leaves them alone.
void StopOnSignals() {
  // The zeroed flags leave the handler in place after the first signal; a blocking system call may
  // then end early with EINTR.
  struct sigaction action {};
  action.sa_handler = RememberSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int SignalSeen() { return stopSignal; }

// An interrupted run ends as the signal would have ended it: 128 + its number.
int ExitCodeOf(const autoplay::RunReport& report) {
  // SIGINT, number 2, gives 130 and SIGTERM, number 15, gives 143. A signal outranks a stuck
  // level, and a lost level alone still ends with 0.
  if (const int signal = report.InterruptedBy()) return 128 + signal;
  return report.AnyStuck() ? 1 : 0;
}

void Run(const AutoplayArguments& args) {
  std::string error;
  autoplay::RunOptions options;
  if (!args.levels.empty()) {
    const auto levels = command_line::ReadCount("--levels", args.levels, 1, kMaxLevels, error);
    if (!levels) UsageError(error);
    options.levels = *levels;
  }
  int startLevel = 0;
  if (!args.level.empty()) {
    const auto level = command_line::ReadCount("--level", args.level, 1, kMaxLevels, error);
    if (!level) UsageError(error);
    startLevel = *level;
  }
  // Counts are read from 1 up, so 0 can only mean that --levels was not given.
  if (args.eachLevel && options.levels == 0) UsageError("--each-level wants --levels, the number of levels to play");
  if (args.eachLevel && !args.record.empty()) UsageError("--record records one run; it does not take --each-level");
  if (args.eachLevel && args.dataDir) UsageError("--each-level starts every level anew; it does not take --data-dir");
  const auto seed = command_line::ReadSeed(args.seed, error);
  if (!seed) UsageError(error);
  const auto seeds = command_line::ReadCount("--seeds", args.seeds, 1, kMaxSeeds, error);
  if (!seeds) UsageError(error);
  if (*seeds > 1 && args.dataDir) UsageError("--seeds plays every seed from a new player; it does not take --data-dir");
  if (*seeds > 1 && !args.record.empty()) UsageError("--record records one seed; it does not take --seeds");
  // The report and the chart are written only after the last seed, so their paths are checked now,
  // before time is spent on play.
  if (!args.report.empty() && !command_line::CheckWritableFile(args.report, error)) UsageError("--report " + error);
  if (!args.chart.empty() && !command_line::CheckWritableFile(args.chart, error)) UsageError("--chart " + error);
  if (!args.record.empty() && !command_line::CheckWritableFile(args.record, error)) UsageError("--record " + error);
  if (args.watch) {
    std::string why;
    if (!engine::SdlDisplayAvailable(&why)) {
      std::cerr << "gearsiege autoplay: no display to watch on (" << why << ")\n";
      Finish(1);
    }
  }
  const auto size = command_line::ReadSize(args.size, error);
  if (!size) UsageError(error);
  options.width = size->width;
  options.height = size->height;
  if (!args.pictures.empty()) {
    // The error code only keeps create_directories from throwing; the check below decides, so a
    // folder that already exists is accepted.
    std::error_code made;
    std::filesystem::create_directories(args.pictures, made);
    if (!std::filesystem::is_directory(args.pictures)) UsageError("--pictures cannot make the folder '" + args.pictures + "'");
    options.picturesDir = args.pictures;
  }
  options.window = args.watch;
  options.bot.buys = !args.noBuy;
  if (args.pace == "human") options.bot.pace = autoplay::Pace::Human;
  else if (args.pace != "instant") UsageError("--pace takes instant or human, not '" + args.pace + "'");
  options.recordFile = args.record;
  options.interruption = SignalSeen;

  SendLogToStandardError();
  StopOnSignals();

  auto printWave = [](const autoplay::WaveLine& line) {
    // Flushed line by line, so that progress shows at once even when the output goes to a pipe or
    // a file.
    std::cout << autoplay::RunReport::WaveText(line) << "\n" << std::flush;
  };
  std::vector<autoplay::SeedRun> runs;
  for (int i = 0; i < *seeds; ++i) {
    // Seed 7 with --seeds 3 plays 7, 8 and 9.
    options.seed = *seed + static_cast<uint32_t>(i);
    if (*seeds > 1) std::cout << "seed " << options.seed << "\n";
    if (args.eachLevel) {
      // Each level from its own start, as a player who has just reached it.
      autoplay::SeedRun joined;
      joined.seed = options.seed;
      const int first = startLevel > 0 ? startLevel : 1;
      // With --level 3 and --levels 4 this plays levels 3, 4, 5 and 6. A stuck or interrupted
      // level ends the loop early, and its result is still joined.
      for (int level = first; level < first + options.levels && !joined.stuck && !joined.interruptedBy; ++level) {
        autoplay::RunOptions one = options;
        one.levels = 1;
        one.startLevel = level;
        // An empty store for each level, so that nothing won or bought in one carries over to the
        // next.
        autoplay::AutoplayRun run(one, std::make_unique<engine::PreferenceStore>());
        autoplay::SeedRun played = run.Play(printWave);
        joined.stuck = played.stuck;
        joined.interruptedBy = played.interruptedBy;
        // Joined into one SeedRun, since the report takes one entry per seed: a single seed then
        // gets a row per level played.
        joined.levels.insert(joined.levels.end(), played.levels.begin(), played.levels.end());
      }
      runs.push_back(std::move(joined));
      continue;
    }
    options.startLevel = startLevel;
    // A new player unless a data folder is named: nothing of the player's own is touched.
    std::unique_ptr<engine::PreferenceStore> preferences =
        args.dataDir ? OpenGamePreferences(args.dataDir) : std::make_unique<engine::PreferenceStore>();
    try {
      autoplay::AutoplayRun run(options, std::move(preferences));
      runs.push_back(run.Play(printWave));
      // Inside the try while the run still exists, so that a RecordingError raised here is
      // reported like one from play.
      run.Client().FinishRecording();
    } catch (const autoplay::RecordingError& e) {
      std::cerr << "gearsiege autoplay: --record '" << args.record << "': " << e.what() << "\n";
      // Leaves before the report is built, so a failed recording prints no table.
      Finish(1);
    }
    if (runs.back().interruptedBy) break;
  }
  const autoplay::RunReport report(std::move(runs));
  std::cout << "\n" << report.Table() << std::flush;
  // The table is already printed when a write fails. Such a failure ends with 1, even after a
  // signal, and a failed report leaves the chart unwritten.
  if (!args.report.empty() && !engine::WriteOutputFile(args.report, report.Json().dump(2) + "\n", error))
    Fail(1, "--report cannot write '" + args.report + "': " + error);
  // The chart keeps a reference to the report, which outlives this temporary.
  if (!args.chart.empty() && !engine::WriteOutputFile(args.chart, autoplay::OutcomeChart(report).Svg(), error))
    Fail(1, "--chart cannot write '" + args.chart + "': " + error);
  Finish(ExitCodeOf(report));
}

}  // namespace

void AddAutoplayCommand(CLI::App& app) {
  // The options below are bound to these fields by reference and filled in during parsing, after
  // this function has returned. The callback's copy of the pointer keeps them alive.
  auto args = std::make_shared<AutoplayArguments>();
  CLI::App* command = app.add_subcommand("autoplay", "A bot plays the game through the control interface");
  command->add_option("--levels", args->levels,
                      "Levels to play, a lost level played again counting too (default: until a loss or level 20)");
  command->add_option("--level", args->level,
                      "Start at this level, as a player who has won the ones before it (default: a new player)");
  command->add_flag("--each-level", args->eachLevel,
                    "Play each of the --levels levels once from its own start instead of one run through them");
  command->add_option("--seed", args->seed, "Seed of the game's random source")->capture_default_str();
  command->add_option("--seeds", args->seeds, "Play once for each of this many seeds from --seed on; the table sums them")
      ->capture_default_str();
  command->add_option("--data-dir", args->dataDir,
                      "Folder of the saved values to play on (default: a new player, kept in memory)");
  command->add_option("--report", args->report, "Write the results as JSON to FILE");
  command->add_option("--chart", args->chart, "Draw the levels' outcome and game time as an SVG chart in FILE");
  command->add_option("--record", args->record, "Record every request, for gearsiege control --replay");
  command->add_flag("--watch", args->watch, "Play in a window at real speed");
  command->add_option("--pace", args->pace,
                      "instant: act at once; human: react after 0.8 to 1.5 s, one thing at a time, not always the best "
                      "choice")
      ->capture_default_str();
  command->add_option("--size", args->size, "Screen size, WIDTHxHEIGHT")->capture_default_str();
  command->add_option("--pictures", args->pictures,
                      "Save a picture of each key moment (tutorial, busy_wave, chest, store, win, lose) the first "
                      "time it comes, as NAME.png in this folder, keeping any already there");
  command->add_flag("--no-buy", args->noBuy, "Buy nothing but the tutorial's gears: no gears, store offers or cards");
  command->callback([args] { Run(*args); });
}

int PlayOneLevelHeadless(std::ostream& out, uint32_t seed, const std::optional<std::string>& dataDir) {
  SendLogToStandardError();
  StopOnSignals();
  autoplay::RunOptions options;
  options.levels = 1;
  options.seed = seed;
  options.interruption = SignalSeen;
  // The player's own saves when a folder is named, as the game would use them.
  autoplay::AutoplayRun run(options, dataDir ? OpenGamePreferences(dataDir) : std::make_unique<engine::PreferenceStore>());
  std::vector<autoplay::SeedRun> runs;
  // The run has to outlive its report here, as its client is asked for the last frame further
  // down.
  runs.push_back(run.Play([&out](const autoplay::WaveLine& line) {
    out << autoplay::RunReport::WaveText(line) << "\n" << std::flush;
  }));
  const autoplay::RunReport report(std::move(runs));
  out << "\n" << report.Table();
  // A folder of this run's own: a fixed name in the shared temporary folder could
  // be a link another user planted, or another player's picture.
  std::string folder = (std::filesystem::temp_directory_path() / "gearsiege-XXXXXX").string();
  std::string error;
  int fd = -1;
  std::string picture;
  // mkdtemp replaces the X's in the string itself, so the picture's path can be put together only
  // after it succeeds.
  if (::mkdtemp(folder.data())) {
    picture = folder + "/last-frame.png";
    // Creates the file under a new name; the descriptor is closed unused, and the screenshot
    // request then names the same path.
    fd = engine::OpenOutputFile(picture, engine::OutputCreation::CreateNew, error);
  } else {
    error = std::strerror(errno);
  }
  if (fd >= 0) {
    ::close(fd);
    const nlohmann::json answer = run.Client().Ask({{"cmd", "screenshot"}, {"file", picture}});
    if (answer["ok"].get<bool>()) out << "The last frame: " << picture << "\n";
    else error = answer["error"].get<std::string>();
  }
  // The picture goes first, because rmdir removes only an empty folder. A missing picture does not
  // change the exit code.
  if (!error.empty()) {
    out << "No picture of the last frame: " << error << "\n";
    if (!picture.empty()) ::unlink(picture.c_str());
    ::rmdir(folder.c_str());
  }
  return ExitCodeOf(report);
}
