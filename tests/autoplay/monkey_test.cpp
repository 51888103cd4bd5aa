// The monkey: seeded random pointer presses, drags and taps through the control
// interface, many of them nonsense (hidden controls, places that do not exist,
// points off the screen). After every frame: no exception was logged, every gear
// sits in exactly one place (a big weapon gear in its four cells), no balance is
// below zero, and the snapshot reads back as JSON. A failure names its seed;
//   GEARSIEGE_MONKEY_SEED=<seed> build/bin/gearsiege_tests --gtest_filter='Monkey*'
// plays that seed again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "Concretes/GearBase.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/WeaponGear.hpp"
#include "Quenvale/Concretes/Managers/SaveLoadManager.hpp"
#include "control/played_game.hpp"
#include "engine/log.hpp"

namespace {

using nlohmann::json;

// The first error line the engine logs (an exception it caught is one).
class ErrorWatch : public engine::LogSink {
 public:
  void Write(const engine::LogLine& line) override {
    if (line.level == engine::LogLevel::Error && first.empty()) first = line.text;
  }
  std::string first;
};

// Empty when every gear is in exactly one place; else what is wrong.
std::string GearPlaceFault(engine::Engine& engine) {
  const SlotManager* board = SlotManager::Instance();
  if (!board) return {};
  std::map<const GearBase*, int> places;
  for (const auto& slots : {board->GridSlots(), board->BottomSlots(), board->GearStoreSlots()}) {
    for (const Slot* slot : slots) {
      const GearBase* gear = slot->ChildGear();
      if (!gear) continue;
      if (slot->IsEmpty()) return "a slot holds a gear yet reads as empty";
      ++places[gear];
    }
  }
  for (auto found : engine.FindObjectsOfType<GearBase>()) {
    const GearBase* gear = &*found;
    if (!gear->sceneObject().ActiveInHierarchy()) continue;
    const auto it = places.find(gear);
    const int count = it == places.end() ? 0 : it->second;
    const bool big = gear->IsWeaponGear() && static_cast<const WeaponGear*>(gear)->IsBig();
    if (count != (big ? 4 : 1))
      return "a gear of value " + std::to_string(gear->GearValue()) + " is in " + std::to_string(count) + " places";
    const Slot* seat = gear->ParentSlot();
    if (!seat || seat->ChildGear() != gear) return "a gear's own slot does not hold it";
  }
  return {};
}

class Monkey {
 public:
  Monkey(uint32_t seed, bool tutorialDone) : seed_(seed), random_(seed) {
    engine::Log::AddSink(errors_);
    control::PlayedGameOptions options;
    options.seed = seed;
    options.afterFrame = [this] { Check(); };
    game_ = std::make_unique<control::PlayedGame>(options, std::make_unique<engine::PreferenceStore>());
    if (tutorialDone) {
      // A player who has been through the tutorial: the waves start at once.
      auto* saved = Quenvale::Managers::SaveLoadManager::CreateInstance(Quenvale::Enums::SaveLoadType::LocalPrefs);
      saved->SaveDataProcess("IsTutorialFinished", true);
      saved->SaveDataProcess("IsGearStoreTutorialFinished", true);
    }
  }
  ~Monkey() {
    game_.reset();
    engine::Log::RemoveSink(errors_);
  }

  // Plays until `frames` frames have run or something is wrong; the fault, or empty.
  std::string Play(uint64_t frames) {
    while (game_->GetSession().Frame() < frames && fault_.empty()) Move();
    return fault_;
  }
  uint64_t FaultFrame() const { return faultFrame_; }
  // How many requests the game refused, and how many it took.
  int Refused() const { return refused_; }
  int Taken() const { return taken_; }
  int WaveFrames() const { return waveFrames_; }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void Ask(const json& request) {
    const std::string answer = game_->GetSession().Handle(request.dump());
    const json read = json::parse(answer, nullptr, false);
    if (!read.is_object() || !read.contains("ok")) {
      Fail("an answer is not JSON: " + answer);
      return;
    }
    (read["ok"].get<bool>() ? taken_ : refused_) += 1;
  }

  void Move() {
    const int width = game_->Options().width;
    const int height = game_->Options().height;
    const int kind = Between(0, 99);
    if (kind < 35) {
      // A press, a wander and a release, a frame at a time.
      double x = Between(0, width), y = Between(0, height);
      const int length = Between(1, 40);
      const double dx = Between(-width, width) / static_cast<double>(length);
      const double dy = Between(-height, height) / static_cast<double>(length);
      for (int i = 0; i <= length && fault_.empty(); ++i) {
        Ask({{"cmd", "pointer"}, {"x", std::clamp(x, 0.0, double(width))}, {"y", std::clamp(y, 0.0, double(height))},
             {"down", i < length}});
        Ask({{"cmd", "step"}, {"frames", 1}});
        x += dx;
        y += dy;
      }
    } else if (kind < 45) {
      // Off the screen: refused, and nothing runs.
      const bool wide = Between(0, 1) == 0;
      Ask({{"cmd", "pointer"}, {"x", wide ? width + Between(1, 500) : Between(0, width)},
           {"y", wide ? Between(0, height) : -Between(1, 500)}, {"down", true}});
    } else if (kind < 68) {
      static const char* targets[] = {"buy",    "pause",      "resume",     "sound",       "music",
                                      "win_close", "lose_close", "card:0",  "card:1",      "card:2",
                                      "chest_close", "store_close", "card:3", "nothing"};
      Ask({{"cmd", "tap"}, {"target", targets[Between(0, std::size(targets) - 1)]}});
    } else if (kind < 90) {
      auto place = [this] {
        switch (Between(0, 4)) {
          case 0: case 1: return "cell:" + std::to_string(Between(0, 40));
          case 2: return "bottom:" + std::to_string(Between(0, 6));
          case 3: return "store:" + std::to_string(Between(0, 3));
          default: return std::string("trash");
        }
      };
      Ask({{"cmd", "drag"}, {"from", place()}, {"to", place()}, {"frames", Between(2, 30)}});
    } else {
      Ask({{"cmd", "step"}, {"frames", Between(1, 60)}});
    }
  }

  void Check() {
    if (!fault_.empty()) return;
    if (!errors_->first.empty()) return Fail("logged an error: " + errors_->first);
    const std::string text =
        game_->GetSession().GetObserver().Snapshot().dump(-1, ' ', false, json::error_handler_t::replace);
    const json state = json::parse(text, nullptr, false);
    if (!state.is_object()) return Fail("the snapshot does not parse");
    if (state["coin"].is_number() && state["coin"].get<int64_t>() < 0) return Fail("coins below zero");
    if (state["gem"].is_number() && state["gem"].get<int64_t>() < 0) return Fail("gems below zero");
    if (state["flow"].is_object() && state["flow"]["phase"] == "wave") ++waveFrames_;
    const std::string places = GearPlaceFault(game_->GetEngine());
    if (!places.empty()) Fail(places);
  }

  void Fail(const std::string& fault) {
    fault_ = fault;
    faultFrame_ = game_->GetSession().Frame();
  }

  uint32_t seed_;
  std::mt19937 random_;
  std::shared_ptr<ErrorWatch> errors_ = std::make_shared<ErrorWatch>();
  std::unique_ptr<control::PlayedGame> game_;
  std::string fault_;
  uint64_t faultFrame_ = 0;
  int refused_ = 0;
  int taken_ = 0;
  int waveFrames_ = 0;
};

TEST(MonkeyTest, RandomTouchesNeverBreakTheGame) {
  struct Run {
    uint32_t seed;
    bool tutorialDone;
    uint64_t frames;
  };
  std::vector<Run> runs = {{11, false, 2'000}, {12, true, 10'000}};
  if (const char* seed = std::getenv("GEARSIEGE_MONKEY_SEED")) {
    const auto s = static_cast<uint32_t>(std::strtoul(seed, nullptr, 10));
    runs = {{s, false, 10'000}, {s, true, 10'000}};
  }
  for (const Run& run : runs) {
    Monkey monkey(run.seed, run.tutorialDone);
    const std::string fault = monkey.Play(run.frames);
    EXPECT_TRUE(fault.empty()) << "monkey seed " << run.seed << (run.tutorialDone ? " (past the tutorial)" : "")
                               << ", frame " << monkey.FaultFrame() << ": " << fault
                               << "\n  play it again: GEARSIEGE_MONKEY_SEED=" << run.seed
                               << " gearsiege_tests --gtest_filter='Monkey*'";
    // It did both: requests the game took and requests it refused.
    EXPECT_GT(monkey.Taken(), 0);
    EXPECT_GT(monkey.Refused(), 0);
    if (run.tutorialDone) {
      EXPECT_GT(monkey.WaveFrames(), 0) << "the waves never came";
    }
  }
}

}  // namespace
