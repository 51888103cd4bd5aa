// The first launch and the board tutorial, played through the pointer on the
// real scenes: what a new player sees, the four steps, and what is saved.

#include <gtest/gtest.h>

#include "support/played_level.hpp"

namespace {

using nlohmann::json;
using testing_support::PlayedLevel;
using testing_support::Player;

TEST(TutorialTest, TheLoadingBarFillsForFiveSecondsShowsAHundredPercentAndThenTheLevelLoads) {
  PlayedLevel play(Player::New);
  play.Engine().LoadSceneImmediately(content::kLoadingSceneIndex);
  control::Session session(play.Engine(), control::SessionOptions{});
  auto state = [&] { return json::parse(session.Handle(R"({"cmd":"state"})"))["state"]; };
  auto bar = [&] {
    engine::Ref<engine::SceneObject> fill = play.Engine().Find("Fill");
    return fill ? fill->GetComponent<engine::Image>()->FillAmount() : -1.0f;
  };
  // The first frame has been up for one delta; out-quad: half the time fills three quarters.
  session.Handle(R"({"cmd":"step","frames":1})");
  EXPECT_EQ(state()["ui"]["texts"]["loading"], "0%");
  EXPECT_GT(bar(), 0.0f);
  session.Handle(R"({"cmd":"step","frames":149})");
  EXPECT_EQ(state()["ui"]["texts"]["loading"], "75%");
  EXPECT_FLOAT_EQ(bar(), 0.75f);
  session.Handle(R"({"cmd":"step","frames":149})");
  EXPECT_EQ(state()["ui"]["texts"]["loading"], "99%");
  // The last frame of the loading scene shows the full bar and 100%; the level
  // is built at its end.
  int shownOnLastFrame = 0;
  struct LastLabel : engine::Component {
    int* seen = nullptr;
    void OnLateFrame() override {
      engine::Ref<engine::SceneObject> label = engine().Find("Percentage");
      if (label && label->GetComponent<engine::TextLabel>()->Text() == "100%") ++*seen;
    }
  };
  play.Engine().CreateObject("Watcher").AddComponent<LastLabel>()->seen = &shownOnLastFrame;
  session.Handle(R"({"cmd":"step","frames":1})");
  EXPECT_EQ(shownOnLastFrame, 1);
  EXPECT_EQ(state()["scene"], "level");
}

TEST(TutorialTest, AFirstLaunchShowsTheStartingBalancesAndTheFirstHintAndRefusesPause) {
  PlayedLevel play(Player::New);
  play.Launch();
  json state = play.State();
  EXPECT_EQ(state["ui"]["texts"]["coin"], "100");
  EXPECT_EQ(state["ui"]["texts"]["gem"], "350");
  EXPECT_EQ(state["ui"]["texts"]["level"], "Level 1");
  EXPECT_EQ(state["ui"]["texts"]["wave"], "Wave 1/8");
  EXPECT_EQ(state["ui"]["texts"]["gearPrice"], "10");
  EXPECT_EQ(state["tutorial"], (json{{"step", 1}, {"finished", false}, {"storeFinished", false}}));
  EXPECT_EQ(state["flow"]["phase"], "tutorial");
  EXPECT_EQ(state["board"]["buyEnabled"], true);
  EXPECT_TRUE(state["ui"]["panels"]["tutorialHint"].get<bool>());

  play.Tap("pause");
  state = play.State();
  EXPECT_EQ(state["timeScale"], 1.0);
  EXPECT_FALSE(state["ui"]["panels"]["pause"].get<bool>());
  EXPECT_FALSE(play.Ui().PausePanelActive());
  // No enemy comes while the tutorial waits for the player.
  play.StepSeconds(12);
  EXPECT_EQ(play.Level().SpawnedEnemyCount(), 0u);
}

TEST(TutorialTest, FourStepsByTapsAndDragsStartTheFirstWaveAndSaveBothFlags) {
  PlayedLevel play(Player::New);
  play.Launch();
  play.Events();

  play.Tap("buy");
  json state = play.State();
  EXPECT_EQ(state["tutorial"]["step"], 2);
  EXPECT_EQ(state["board"]["bottom"][0]["gear"]["value"], 1);
  EXPECT_EQ(state["coin"], 90);
  EXPECT_EQ(state["board"]["buyEnabled"], false);
  EXPECT_EQ(play.TryTap("buy")["error"], "target 'buy' is not interactable");
  play.StepSeconds(0.6);
  EXPECT_EQ(play.State()["ui"]["texts"]["coin"], "90");

  play.Drag("bottom:0", "cell:13");
  state = play.State();
  EXPECT_EQ(state["tutorial"]["step"], 3);
  EXPECT_EQ(state["board"]["cells"][13]["gear"]["value"], 1);
  EXPECT_EQ(state["board"]["buyEnabled"], true);

  play.Tap("buy");
  state = play.State();
  EXPECT_EQ(state["tutorial"]["step"], 4);
  EXPECT_EQ(state["coin"], 70);
  EXPECT_EQ(state["board"]["buyEnabled"], false);
  EXPECT_EQ(play.Level().SpawnedEnemyCount(), 0u);

  play.Drag("bottom:0", "cell:13");
  state = play.State();
  EXPECT_EQ(state["tutorial"], (json{{"step", 0}, {"finished", true}, {"storeFinished", false}}));
  EXPECT_EQ(state["board"]["cells"][13]["gear"]["value"], 2);
  EXPECT_EQ(state["flow"]["phase"], "wave");
  EXPECT_EQ(state["board"]["buyEnabled"], true);
  EXPECT_FALSE(state["ui"]["panels"]["tutorialHint"].get<bool>());
  // The first enemy comes with the merge, without the wave's usual wait.
  EXPECT_EQ(play.Level().SpawnedEnemyCount(), 1u);

  std::vector<int> steps;
  std::vector<std::string> saved;
  for (const json& e : play.Events({"tutorial_step", "saved"})) {
    if (e["name"] == "tutorial_step") steps.push_back(e["step"]);
    if (e["name"] == "saved" && e["key"].get<std::string>().rfind("Is", 0) == 0) saved.push_back(e["key"]);
  }
  EXPECT_EQ(steps, (std::vector<int>{2, 3, 4, 0}));
  EXPECT_EQ(saved, (std::vector<std::string>{"IsTutorialFinished", "IsGearStoreTutorialFinished"}));

  // Once done, pausing works, and the next launch shows no hint and starts the wave.
  play.Tap("pause");
  EXPECT_EQ(play.State()["timeScale"], 0.0);
  play.Level().ReloadLevel();
  play.Step(1);
  state = play.State();
  EXPECT_EQ(state["tutorial"]["step"], 0);
  EXPECT_FALSE(state["ui"]["panels"]["tutorialHint"].get<bool>());
  EXPECT_EQ(state["flow"]["phase"], "wave");
}

TEST(TutorialTest, DroppingTheFirstGearBackIntoItsCellDuringTheMergeStepIsNoSecondMove) {
  PlayedLevel play(Player::New);
  play.Launch();
  play.Tap("buy");
  play.Drag("bottom:0", "cell:13");
  play.Tap("buy");
  play.Drag("cell:13", "cell:13");
  const json state = play.State();
  EXPECT_EQ(state["tutorial"]["step"], 4);
  EXPECT_EQ(state["board"]["buyEnabled"], false);
}

}  // namespace
