/*
 * Plays the game level by level with a bot and notes how each wave and level went. The constructor
 * prepares the saved values, copies them for the recording and hands the store to the game; the
 * bot then acts on the game's session through the client. Play is a loop: each turn reads one
 * state, brings the record of the current level up to date from it and passes the same state to
 * the bot. Pictures use the same client, so their waits and screenshots are requests too and move
 * the game on between two turns.
 */
#include "autoplay/autoplay_run.hpp"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "Quenvale/Concretes/Helpers/EncryptHelper.hpp"

namespace autoplay {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// fixedDelta keeps its default here. BotOptionsOf and StartOf read it back from this result, so
// the game, the bot and the recording agree on the length of a frame.
control::PlayedGameOptions GameOptions(const RunOptions& options) {
  control::PlayedGameOptions game;
  game.seed = options.seed;
  game.window = options.window;
  game.afterFrame = options.afterFrame;
  game.width = options.width;
  game.height = options.height;
  return game;
}

// Saves, as the game stores them, what a player who has reached the start level has.
engine::PreferenceStore& PrepareStart(const RunOptions& options, engine::PreferenceStore& preferences) {
  if (options.startLevel <= 1) return preferences;  // level 1: a new player
  // Values are stored as encrypted JSON text: start level 5 becomes the text 5 before encryption,
  // a flag the text true.
  auto save = [&preferences](const char* key, const nlohmann::json& value) {
    preferences.SetString(key, Quenvale::Helpers::EncryptHelper::SetEncrypt(value.dump()));
  };
  save("LevelIndex", options.startLevel);
  save("IsTutorialFinished", true);
  save("IsGearStoreTutorialFinished", true);
  return preferences;
}

BotOptions BotOptionsOf(const RunOptions& options) {
  BotOptions bot = options.bot;
  bot.seed = options.seed;
  bot.frameSeconds = GameOptions(options).fixedDelta;
  return bot;
}

// Has to run after PrepareStart, because the saved values it copies must already include the start
// level.
control::RecordingStart StartOf(const RunOptions& options, const engine::PreferenceStore& preferences) {
  const control::PlayedGameOptions game = GameOptions(options);
  return {game.seed, game.fixedDelta, game.width, game.height, control::SavedValues(preferences)};
}

WaveLine LineOf(const json& state, int level, int wave, double levelStart) {
  WaveLine line;
  line.level = level;
  line.wave = wave;
  line.waveCount = state["waveCount"].get<int>();
  line.coin = state["coin"].get<int64_t>();
  line.gem = state["gem"].get<int64_t>();
  const json& player = state["player"];
  // Without a player object both health figures stay 0.
  if (player.is_object()) {
    line.health = player["health"].get<double>();
    line.maxHealth = player["maxHealth"].get<double>();
  }
  line.time = state["time"].get<double>() - levelStart;
  return line;
}

// The level being played, as far as it has gone.
struct LevelTrack {
  LevelResult result;
  double startTime = 0;
  Clock::time_point startWall;
  int wave = 0;  // the wave under way
  bool ended = false;
};

}  // namespace

// The members are built in the order the class declares them, and that order matters: start_ reads
// the store through the pointer before game_ takes it by move, client_ needs the game's session
// and bot_ needs the client. Recording is opened here so that it is in place before Play sends its
// first request.
AutoplayRun::AutoplayRun(const RunOptions& options, std::unique_ptr<engine::PreferenceStore> preferences)
    : options_(options),
      start_(StartOf(options, PrepareStart(options, *preferences))),
      game_(GameOptions(options), std::move(preferences)),
      client_(game_.GetSession()),
      bot_(client_, BotOptionsOf(options)) {
  if (!options.recordFile.empty() && !client_.Record(options.recordFile, start_))
    throw RecordingError("cannot write the recording '" + options.recordFile + "': " + client_.RecordingErrorText());
}

// Chest, win and lose need the panel as well as the phase, since the phase can change before its
// panel is up.
std::string AutoplayRun::MomentOf(const json& state) {
  if (state["scene"] != "level" || state["board"].is_null()) return "";
  const std::string phase = state["flow"]["phase"].get<std::string>();
  const json& panels = state["ui"]["panels"];
  auto shown = [&panels](const char* panel) { return panels[panel].is_boolean() && panels[panel].get<bool>(); };
  if (phase == "tutorial") return "tutorial";
  if (phase == "chest" && shown("cards")) return "chest";
  if (phase == "store" && !state["board"]["store"].is_null()) return "store";
  if (phase == "won" && shown("win")) return "win";
  if (phase == "lost" && shown("lose")) return "lose";
  // Dying enemies do not count: with five enemies of which three are dying, two are walking and
  // the moment is not busy yet.
  if (phase == "wave" && state["waveIndex"].get<int>() >= 2 && state["weapons"]["inFlight"].get<int>() >= 1) {
    int walking = 0;
    for (const json& enemy : state["enemies"]) walking += enemy["state"] != "dying" ? 1 : 0;
    if (walking >= 3) return "busy_wave";
  }
  return "";
}

void AutoplayRun::TakePicture(const json& state) {
  const std::string moment = MomentOf(state);
  // The insert both tests and marks the moment, so a second sighting returns here without touching
  // the disk. The mark also stays when the file turns out to exist already.
  if (moment.empty() || !pictured_.insert(moment).second) return;
  const std::filesystem::path file = std::filesystem::path(options_.picturesDir) / (moment + ".png");
  if (std::filesystem::exists(file)) return;
  // Let what is coming in settle (panels, dealt cards, the tutorial's hand) before the picture.
  client_.Step(45);
  if (MomentOf(client_.State()) != moment) {
    pictured_.erase(moment);  // gone meanwhile: the next time it comes
    return;
  }
  client_.Require({{"cmd", "screenshot"}, {"file", file.string()}});
}

// Looks up to 20 times, 15 frames apart, and gives up without a picture after 300 frames. It takes
// its own fresh states because the one Play holds dates from before the panel.
void AutoplayRun::PictureTheEnd() {
  // The panel comes a moment after the level ends.
  for (int wait = 0; wait < 20; ++wait) {
    const json state = client_.State();
    if (MomentOf(state) == "win" || MomentOf(state) == "lose") {
      TakePicture(state);
      return;
    }
    client_.Step(15);
  }
}

// With a level count set, losses count too: for a count of 3, losing level 1, winning it and then
// winning level 2 is enough. Without one, only the latest result decides.
bool AutoplayRun::Done(const SeedRun& run) const {
  if (run.stuck) return true;
  if (options_.levels > 0) return static_cast<int>(run.levels.size()) >= options_.levels;
  if (run.levels.empty()) return false;
  const LevelResult& last = run.levels.back();
  return !last.won || last.level >= RunOptions::kLastLevel;
}

SeedRun AutoplayRun::Play(const std::function<void(const WaveLine&)>& onWave,
                          const std::function<void(const LevelResult&)>& onLevel) {
  SeedRun run;
  run.seed = options_.seed;
  std::optional<LevelTrack> level;
  int sinceEvents = 0;
  while (!Done(run) && !game_.WindowClosed()) {
    // Asked before the state is read, so a stop sends no further request. The game time of the cut
    // level is therefore taken from the engine directly.
    if (const int signal = options_.interruption ? options_.interruption() : 0) {
      run.interruptedBy = signal;
      // A level that has ended is already in run.levels and must not be added a second time.
      if (level && !level->ended) {
        // The level under way, as far as it went.
        LevelResult& cut = level->result;
        cut.interrupted = true;
        cut.wavesReached = level->wave;
        cut.gameTime = game_.GetEngine().time().Time() - level->startTime;
        cut.wallTime = std::chrono::duration<double>(Clock::now() - level->startWall).count();
        run.levels.push_back(cut);
      }
      break;
    }
    const json state = client_.State();
    const bool inLevel = state["scene"] == "level" && !state["board"].is_null();
    if (inLevel) {
      const std::string phase = state["flow"]["phase"].get<std::string>();
      const bool over = phase == "won" || phase == "lost";
      // Closing the end panel reloaded the scene: the next level is under way.
      if (level && level->ended && !over) level.reset();
      // Times are measured from the first state in which the level is seen, so startTime must be
      // taken before any line is made.
      if (!level) {
        level.emplace();
        level->result.level = state["levelIndex"].get<int>();
        level->result.waveCount = state["waveCount"].get<int>();
        level->startTime = state["time"].get<double>();
        level->startWall = Clock::now();
        level->wave = state["waveIndex"].get<int>();
      }
      LevelTrack& track = *level;
      if (!track.ended) {
        const int wave = state["waveIndex"].get<int>();
        auto addLine = [&](int w) {
          track.result.waves.push_back(LineOf(state, track.result.level, w, track.startTime));
          if (onWave) onWave(track.result.waves.back());
        };
        // A higher index means the tracked wave is over, so the line carries the old number with
        // the balances of this state.
        if (wave > track.wave) {
          addLine(track.wave);
          track.wave = wave;
        }
        if (over) {
          const bool won = phase == "won";
          // The wave the level ended in, unless its line is already there.
          const int last = won ? std::min(track.wave, track.result.waveCount) : track.wave;
          // On a win the index may have moved past the count. With 10 waves and an index going
          // from 10 to 11, the line for wave 10 was added just above, last is min(11, 10) = 10,
          // and no second line follows. If the index stays at 10, the line is added here.
          if (track.result.waves.empty() || track.result.waves.back().wave != last) addLine(last);
          track.result.won = won;
          track.result.wavesReached = won ? track.result.waveCount : track.wave;
          track.result.gameTime = state["time"].get<double>() - track.startTime;
          track.result.wallTime = std::chrono::duration<double>(Clock::now() - track.startWall).count();
          // The end phase can last for several turns while the panel is open; this flag keeps the
          // level from being recorded again in each of them.
          track.ended = true;
          run.levels.push_back(track.result);
          if (onLevel) onLevel(run.levels.back());
          if (!options_.picturesDir.empty()) PictureTheEnd();
          if (Done(run)) break;
        } else if (state["time"].get<double>() - track.startTime > options_.levelTimeLimit) {
          // Unlike an interrupted level, the one that ran out of time is not added to run.levels;
          // only the flag tells of it.
          run.stuck = true;
          break;
        }
      }
    }
    if (!options_.picturesDir.empty()) TakePicture(state);
    // Apart from the waits for pictures, nothing else in this loop asks for frames, so progress
    // depends on the bot.
    bot_.Act(state);
    // What happened is not needed; read it now and then so that it does not pile up.
    if (++sinceEvents == 20) {
      client_.DropEvents();
      sinceEvents = 0;
    }
  }
  return run;
}

}  // namespace autoplay
