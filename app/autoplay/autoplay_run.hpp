#pragma once
// One autoplayed run: the real game on a fresh engine with one seed, played by
// the bot level after level.
//
//   autoplay::RunOptions options;
//   options.levels = 3;
//   autoplay::AutoplayRun run(options, std::make_unique<engine::PreferenceStore>());
//   autoplay::SeedRun result = run.Play([](const autoplay::WaveLine& w) { ... });
//
// A lost level is played again, as a player has to; every level played, won or
// lost, counts towards `levels`. With `levels` 0 the run ends at the first loss or
// after level kLastLevel.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "autoplay/control_client.hpp"
#include "autoplay/level_result.hpp"
#include "autoplay/player_bot.hpp"
#include "control/played_game.hpp"
#include "engine/preferences.hpp"

namespace autoplay {

struct RunOptions {
  static constexpr int kLastLevel = 20;

  int levels = 0;
  // Above 1: the run starts at this level, as a player who has won the levels
  // before it (saved level index, tutorial and store hint done); else the saved
  // values decide.
  int startLevel = 0;
  uint32_t seed = 1;
  bool window = false;  // play in a window at the clock's pace
  BotOptions bot;
  std::string recordFile;  // when set, every request goes into this recording
  // A level that has not ended after this much game time stops the run.
  double levelTimeLimit = 3600.0;
  // Runs after every frame (tests watch the game there).
  std::function<void()> afterFrame;
  // Asked before every move of the bot: a signal's number stops the run there, 0 goes on.
  std::function<int()> interruption;
  // The screen's size in pixels.
  int width = 540;
  int height = 960;
  // When set: a picture of each key moment the first time it comes (tutorial, busy_wave,
  // chest, store, win, lose), as NAME.png in this folder; a picture already there is kept.
  std::string picturesDir;
};

class AutoplayRun {
 public:
  AutoplayRun(const RunOptions& options, std::unique_ptr<engine::PreferenceStore> preferences);

  // Plays the levels; `onWave` hears each wave as it ends, `onLevel` each level.
  SeedRun Play(const std::function<void(const WaveLine&)>& onWave = {},
               const std::function<void(const LevelResult&)>& onLevel = {});

  control::PlayedGame& Game() { return game_; }
  ControlClient& Client() { return client_; }

 private:
  bool Done(const SeedRun& run) const;
  // The key moment `state` shows, if any ("" for none).
  static std::string MomentOf(const nlohmann::json& state);
  void TakePicture(const nlohmann::json& state);
  void PictureTheEnd();

  RunOptions options_;
  control::RecordingStart start_;  // read before the game starts
  control::PlayedGame game_;
  ControlClient client_;
  PlayerBot bot_;
  std::set<std::string> pictured_;
};

}  // namespace autoplay
