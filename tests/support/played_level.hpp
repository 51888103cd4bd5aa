#pragma once
// A level played as a player plays it: the game's real scenes on a headless
// engine (loading scene, then the level), driven through the control interface
// in the same process, so that taps and drags go through the pointer, the
// interface's claim and the camera ray; and a level fixture beside it for what
// a player cannot do on cue (killing enemies before combat exists in the scene,
// reloading).
//
//   testing_support::PlayedLevel play(testing_support::Player::New);
//   play.Tap("buy");
//   play.Drag("bottom:0", "cell:13");
//   nlohmann::json state = play.State();

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "Concretes/AudioManager.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/TutorialManager.hpp"
#include "Concretes/UIManager.hpp"
#include "control/session.hpp"
#include "engine/camera.hpp"
#include "support/level_fixture.hpp"

namespace testing_support {

class PlayedLevel {
 public:
  static constexpr int kLoadingFrames = 300;  // the level loads at the end of frame 300

  explicit PlayedLevel(Player player = Player::PastTutorial, uint32_t seed = 1) : level_(seed, player) {}

  // What the save holds before the game starts.
  void SaveInt(const std::string& key, int32_t value) { level_.SaveInt(key, value); }
  void SaveBool(const std::string& key, bool value) {
    Quenvale::Managers::SaveLoadManager::CreateInstance(Quenvale::Enums::SaveLoadType::LocalPrefs)
        ->SaveDataProcess(key, value);
  }

  // The window's size in pixels (540 x 960 unless set); before Launch, or
  // later to resize the window mid-game.
  void SetWindowSize(int width, int height) {
    sessionOptions_.width = width;
    sessionOptions_.height = height;
    engine::Screen::Of(level_.Engine()).SetSize(width, height);
    if (session_) session_ = std::make_unique<control::Session>(level_.Engine(), sessionOptions_);
  }

  // Launches the game and runs the loading scene; the level's first frame has run.
  void Launch() {
    level_.Engine().LoadSceneImmediately(content::kLoadingSceneIndex);
    session_ = std::make_unique<control::Session>(level_.Engine(), sessionOptions_);
    Step(kLoadingFrames + 1);
  }

  nlohmann::json Ask(const std::string& request) { return nlohmann::json::parse(session_->Handle(request)); }
  nlohmann::json AskOk(const std::string& request) {
    nlohmann::json answer = Ask(request);
    EXPECT_TRUE(answer["ok"].get<bool>()) << request << ": " << answer.dump();
    return answer;
  }
  nlohmann::json State() { return AskOk(R"({"cmd":"state"})")["state"]; }
  void Step(int frames) { AskOk(R"({"cmd":"step","frames":)" + std::to_string(frames) + "}"); }
  void StepSeconds(double seconds) { Step(static_cast<int>(seconds * 60.0 + 0.5)); }
  // Taps a control; the answer says whether the tap could land.
  nlohmann::json TryTap(const std::string& target) { return Ask(R"({"cmd":"tap","target":")" + target + "\"}"); }
  void Tap(const std::string& target) { AskOk(R"({"cmd":"tap","target":")" + target + "\"}"); }
  void Drag(const std::string& from, const std::string& to) {
    AskOk(R"({"cmd":"drag","from":")" + from + R"(","to":")" + to + "\"}");
  }
  // Events since the last call, with the board's turning and filling and the
  // saves left out unless named.
  std::vector<nlohmann::json> Events(const std::set<std::string>& only = {}) {
    const nlohmann::json answer = AskOk(R"({"cmd":"events"})");
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& e : answer["events"]) {
      const std::string name = e["name"];
      if (only.empty() ? (name != "gear_turned" && name != "fill") : only.count(name) > 0) out.push_back(e);
    }
    return out;
  }
  std::vector<std::string> EventNames(const std::set<std::string>& only = {}) {
    std::vector<std::string> names;
    for (const nlohmann::json& e : Events(only)) names.push_back(e["name"]);
    return names;
  }

  // The four tutorial steps, as a new player does them.
  void PlayTutorial() {
    Tap("buy");
    Drag("bottom:0", "cell:13");
    Tap("buy");
    Drag("bottom:0", "cell:13");
  }
  // Clears the wave under way and walks on to its chest or store, which opens;
  // the cards show after the chest's pause.
  void ClearWaveToChest() {
    for (int32_t left = Game().TotalEnemyCount() - Game().DeadEnemyCount(); left > 0; --left)
      ASSERT_TRUE(level_.KillNextEnemy());
    level_.FinishMove();
    StepSeconds(2.6);
  }

  LevelFixture& Level() { return level_; }
  engine::Engine& Engine() { return level_.Engine(); }
  GameManager& Game() { return level_.Game(); }
  UIManager& Ui() { return *UIManager::Instance(); }
  SlotManager& Board() { return *SlotManager::Instance(); }
  TutorialManager& Tutorial() { return *TutorialManager::Instance(); }
  AudioManager& Audio() { return *AudioManager::Instance(); }

 private:
  LevelFixture level_;
  control::SessionOptions sessionOptions_;
  std::unique_ptr<control::Session> session_;
};

}  // namespace testing_support
