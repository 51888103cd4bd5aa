// The control interface's observer on the real level: what the snapshot's flow
// says and which events it hears as a level goes from wave to chest and on.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/control_level_test.hpp"

namespace {

using nlohmann::json;

class ControlObserverTest : public testing_support::ControlLevelTest {
 protected:
  json Flow() { return Ask(R"({"cmd":"state"})")["state"]["flow"]; }
  // The flow's events since the last request; the board's, the interface's and
  // the sounds are left out.
  std::vector<std::string> EventNames() {
    static const std::set<std::string> flow = {"scene_loaded", "wave_start", "wave_end",  "player_die",
                                               "enemy_spawned", "level_won", "level_lost", "coin_update",
                                               "saved"};
    std::vector<std::string> names;
    const json answer = Ask(R"({"cmd":"events"})");
    for (const json& e : answer["events"])
      if (flow.count(e["name"])) names.push_back(e["name"]);
    return names;
  }

};

TEST_F(ControlObserverTest, TheFlowGoesFromWaveToMovingToChestAndBack) {
  EXPECT_EQ(Flow(), (json{{"phase", "wave"}, {"gearsTurning", true}}));
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"scene_loaded", "scene_loaded"}));
  level_.ClearWave();
  EXPECT_EQ(Flow(), (json{{"phase", "moving"}, {"gearsTurning", false}}));
  level_.FinishMove();
  EXPECT_EQ(Flow()["phase"], "chest");
  level_.LeaveChest();
  EXPECT_EQ(Flow()["phase"], "moving");
  level_.FinishMove();
  EXPECT_EQ(Flow(), (json{{"phase", "wave"}, {"gearsTurning", true}}));
  Ask(R"({"cmd":"step","frames":1})");
  std::vector<std::string> names = EventNames();
  // The static events are heard as they are raised; the enemies made while the
  // fixture stepped on its own (wave 1's six, wave 2's first) at the next observed frame.
  std::vector<std::string> expected = {"wave_end", "wave_end", "wave_start"};
  expected.insert(expected.end(), 7, "enemy_spawned");
  EXPECT_EQ(names, expected);
}

TEST_F(ControlObserverTest, ACoinChangeIsHeardWithItsBalanceAndItsSaves) {
  EventNames();
  level_.Game().UpdateCoin(5, false);
  const json answer = Ask(R"({"cmd":"events"})");
  json events = json::array();
  for (const json& e : answer["events"])
    if (e["name"] == "coin_update" || e["name"] == "saved") events.push_back(e);
  ASSERT_EQ(events.size(), 4u) << events.dump();
  EXPECT_EQ(events[0]["name"], "coin_update");
  EXPECT_EQ(events[0]["coin"], 105);
  std::vector<std::string> saved;
  for (size_t i = 1; i < events.size(); ++i) saved.push_back(events[i]["key"]);
  EXPECT_EQ(saved, (std::vector<std::string>{"Coin", "Gem", "LevelIndex"}));
}

TEST_F(ControlObserverTest, ALostAndAWonLevelShowInTheFlowAndAsEvents) {
  level_.Game().StopLevel();
  EXPECT_EQ(Flow(), (json{{"phase", "lost"}, {"gearsTurning", false}}));
  Ask(R"({"cmd":"step","frames":1})");
  const std::vector<std::string> lost = EventNames();
  EXPECT_EQ(lost.back(), "level_lost");

  level_.ReloadLevel();
  Ask(R"({"cmd":"step","frames":1})");
  EXPECT_EQ(Flow()["phase"], "wave");
  for (int w = 1; w < 8; ++w) level_.PlayWave();
  level_.ClearWave();
  EXPECT_EQ(Flow()["phase"], "won");
  const json answer = Ask(R"({"cmd":"step","frames":3,"until":"level_won"})");
  EXPECT_EQ(answer["stopped"], "until");
  EXPECT_EQ(Ask(R"({"cmd":"state"})")["state"]["levelIndex"], 2);
}

}  // namespace
