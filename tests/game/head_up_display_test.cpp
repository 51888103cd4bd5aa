// The head-up display and its panels on the real level, read as the player
// reads them: the exact texts on screen, what pauses, what pays.

#include <gtest/gtest.h>

#include "engine/ui.hpp"
#include "support/played_level.hpp"

namespace {

using nlohmann::json;
using testing_support::PlayedLevel;
using testing_support::Player;

// Plays a launched level through PlayedLevel and compares the label texts, panel flags, balances
// and icon scales with exact expected values. An action comes either from a tap on a named control
// or from a direct call on UIManager, after which the test steps time forward and reads the result
// from the JSON that State() returns. Stepping matters because count-ups, coin credits and pulses
// take time: a value read too early is still on its way. Objects reached through Ui() or Game()
// belong to the loaded scene, so they are asked for again after a reload.
std::string CoinText(PlayedLevel& play) { return play.State()["ui"]["texts"]["coin"]; }

TEST(HeadUpDisplayTest, BalancesCountUpOverHalfASecondOrShowAtOnceFromTheStart) {
  PlayedLevel play;
  play.Launch();
  UIManager& ui = play.Ui();
  ui.UpdateCoinText(50, -20, false);  // a negative target counts down to 0
  play.StepSeconds(0.25);
  const int midway = std::stoi(CoinText(play));
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 50);
  // 0.55 s in total, just past the half second the count takes.
  play.StepSeconds(0.3);
  EXPECT_EQ(CoinText(play), "0");

  ui.UpdateCoinText(0, 1500, true);
  // Read with no step in between: the true argument skips the count-up.
  EXPECT_EQ(CoinText(play), "1.5K");

  // Two updates 0.2 s apart: the label ends on the second target.
  ui.UpdateGemText(0, 900, false);
  play.StepSeconds(0.2);
  ui.UpdateGemText(400, 2000, false);
  // 0.8 s after the first update, past the end of both counts, at 0.5 s and 0.7 s.
  play.StepSeconds(0.6);
  EXPECT_EQ(play.State()["ui"]["texts"]["gem"], "2K");
}

TEST(HeadUpDisplayTest, TheWaveCaptionIndicatorAndProgressBarFollowALevel) {
  PlayedLevel play;
  play.Launch();
  testing_support::LevelFixture& level = play.Level();
  const engine::Image& bar = *play.Ui()._waveProgressImage;

  // Three of six killed: the bar runs linearly to one half in 0.5 s.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(level.KillNextEnemy());
  play.StepSeconds(0.25);
  // Half of the 0.5 s run towards 3/6 gives 0.25; the tolerance leaves room for frame steps.
  EXPECT_NEAR(bar.FillAmount(), 0.25f, 0.02f);
  play.StepSeconds(0.3);
  EXPECT_FLOAT_EQ(bar.FillAmount(), 0.5f);

  // Indicator during each wave: the store after waves 3 and 6, a card chest otherwise.
  const char* expected[] = {"chest", "chest", "store", "chest", "chest", "store", "chest", "chest"};
  for (int wave = 1; wave <= 8; ++wave) {
    const json state = play.State();
    EXPECT_EQ(state["ui"]["texts"]["wave"], "Wave " + std::to_string(wave) + "/8");
    // Made a std::string so that the text is compared, not the pointers.
    const bool store = std::string(expected[wave - 1]) == "store";
    EXPECT_EQ(state["ui"]["panels"]["storeIndicator"], store) << wave;
    EXPECT_EQ(state["ui"]["panels"]["chestIndicator"], !store) << wave;
    // Clearing the eighth wave wins the level and opens no chest, so there would be nothing to
    // close.
    if (wave == 8) break;
    play.ClearWaveToChest();
    // The open panel decides how to leave: taking a card closes the card panel, while the store
    // has its own close button.
    if (play.State()["ui"]["panels"]["cards"].get<bool>()) {
      play.Tap("card:0");
    } else {
      play.Tap("store_close");
    }
    play.StepSeconds(0.7);  // the card panel's closing
    // The next wave begins only when the scenery has stopped, and the bar is then back at zero.
    level.FinishMove();
    play.Step(1);
    EXPECT_FLOAT_EQ(bar.FillAmount(), 0.0f) << wave;
  }
}

TEST(HeadUpDisplayTest, PauseHoldsEveryScaledWaitAndTweenWhileTheButtonPressStillAnimates) {
  PlayedLevel play;
  play.Launch();
  UIManager& ui = play.Ui();
  engine::SceneObject& enemyPlace = play.Engine().CreateObject("Fallen Enemy");
  ui.PlayCoinParticle(enemyPlace.transform(), 7);
  // Started before the pause, so that both a coin credit and a count-up are under way when time
  // stops.
  ui.UpdateGemText(350, 900, false);
  play.Tap("pause");
  json state = play.State();
  EXPECT_EQ(state["timeScale"], 0.0);
  EXPECT_TRUE(state["ui"]["panels"]["pause"].get<bool>());
  // Read after the tap, so it holds whatever number the count had reached by then.
  const std::string gemShown = state["ui"]["texts"]["gem"];
  const size_t enemies = play.Level().SpawnedEnemyCount();

  // Under the panel, the buy button's press animation runs on unscaled time.
  engine::Transform& buy = play.Ui()._gearBuyButton->transform();
  // Called directly, since the pause panel lies over the button.
  ui.BuyGear();
  play.StepSeconds(0.1);
  EXPECT_NEAR(buy.LocalScale().x, 1.1f, 0.02f);
  // Longer than the one-second coin wait and the half-second count, so either would have finished
  // had it run on unscaled time.
  play.StepSeconds(3);
  EXPECT_FLOAT_EQ(buy.LocalScale().x, 1.0f);
  state = play.State();
  EXPECT_EQ(state["coin"], 90);                     // the gear was bought; the kill's 7 coins wait
  EXPECT_EQ(state["ui"]["texts"]["gem"], gemShown);  // the count-up stands
  EXPECT_EQ(play.Level().SpawnedEnemyCount(), enemies);

  play.Tap("resume");
  EXPECT_EQ(play.State()["timeScale"], 1.0);
  play.StepSeconds(1.1);
  state = play.State();
  // 90 left after the purchase plus the 7 held back during the pause.
  EXPECT_EQ(state["coin"], 97);
  EXPECT_EQ(state["ui"]["texts"]["gem"], "900");
}

// Timeline from the first kill: the second kill comes at 0.5 s, and the balance is read at 0.95 s
// (100), 1.05 s (100 + 5) and 1.5 s (105 + 8). The icon is measured at 1.2 s, 1.5 s and 2.0 s.
TEST(HeadUpDisplayTest, TwoKillsHalfASecondApartCreditEachASecondLaterAndPulseTheCoinIconTwice) {
  PlayedLevel play;
  play.Launch();
  UIManager& ui = play.Ui();
  engine::Transform& coinIcon = ui._coinImage->transform();
  engine::SceneObject& fallen = play.Engine().CreateObject("Fallen Enemy");
  ui.PlayCoinParticle(fallen.transform(), 5);
  play.StepSeconds(0.5);
  ui.PlayCoinParticle(fallen.transform(), 8);
  play.StepSeconds(0.45);
  EXPECT_EQ(play.Game().Coin(), 100);
  play.StepSeconds(0.1);
  EXPECT_EQ(play.Game().Coin(), 105);
  play.StepSeconds(0.15);
  EXPECT_GT(coinIcon.LocalScale().x, 1.3f);  // the first pulse at its top
  play.StepSeconds(0.3);
  EXPECT_EQ(play.Game().Coin(), 113);
  EXPECT_LT(coinIcon.LocalScale().x, 1.2f);  // the second pulse started again from 1
  play.StepSeconds(0.5);
  // Back to exactly 1: overlapping pulses must not leave the icon enlarged.
  EXPECT_FLOAT_EQ(coinIcon.LocalScale().x, 1.0f);
}

TEST(HeadUpDisplayTest, TheSwitchesShowTheirStateAndSurviveARestart) {
  PlayedLevel play;
  play.Launch();
  UIManager& ui = play.Ui();
  play.Tap("pause");
  EXPECT_EQ(ui._soundImage->GetSprite(), ui._onSprite);
  // Takes the events so far out of the way, so that the list below holds only what the two
  // switches cause.
  play.Events();
  play.Tap("sound");
  play.Tap("music");
  EXPECT_EQ(ui._soundImage->GetSprite(), ui._offSprite);
  EXPECT_EQ(ui._musicImage->GetSprite(), ui._offSprite);
  std::vector<std::string> saved;
  // Sounds are asked for too, so that a click would turn up here and fail the name check.
  for (const json& e : play.Events({"saved", "sound"})) {
    EXPECT_EQ(e["name"], "saved") << e.dump();  // neither switch clicks
    saved.push_back(e["key"]);
  }
  // Each tap saves both keys, so two taps give four saves.
  EXPECT_EQ(saved, (std::vector<std::string>{"SoundOn", "MusicOn", "SoundOn", "MusicOn"}));
  play.Tap("resume");

  play.Level().ReloadLevel();
  play.Step(1);
  EXPECT_EQ(play.State()["audio"], (json{{"soundOn", false}, {"musicOn", false}}));
  play.Tap("pause");
  // Asks for Ui() again, because ui was bound to the scene before the reload.
  EXPECT_EQ(play.Ui()._soundImage->GetSprite(), play.Ui()._offSprite);
  EXPECT_EQ(play.Ui()._musicImage->GetSprite(), play.Ui()._offSprite);
}

TEST(HeadUpDisplayTest, TheWinAndLosePanelsShowTheirLinesAndClosingPaysAHundredAndReloads) {
  PlayedLevel play;
  // Saved before the launch, because the level reads its balances as it starts.
  play.SaveInt("Coin", 2400);
  play.Launch();
  UIManager& ui = play.Ui();
  ui.EnableWinPanel(0, 75);
  json texts = play.State()["ui"]["texts"];
  // The line shows the balance after closing, 2400 + 100, not the hundred alone.
  EXPECT_EQ(texts["winCoin"], "+2.5K");
  EXPECT_EQ(texts["winGem"], "+75");
  EXPECT_EQ(play.State()["timeScale"], 1.0);  // the game runs on behind the panel
  play.Events();
  play.Tap("win_close");
  play.Step(1);
  EXPECT_EQ(play.Game().Coin(), 2500);
  const auto names = play.EventNames({"scene_loaded", "panel"});
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "panel");  // the win panel hides before the scene goes
  EXPECT_NE(std::find(names.begin(), names.end(), "scene_loaded"), names.end());
  EXPECT_FALSE(play.State()["ui"]["panels"]["win"].get<bool>());

  // Lost at the fifth wave.
  for (int w = 1; w < 5; ++w) {
    // Four passes lead from wave 1 to wave 5; the third ends at the store, the others at cards.
    play.ClearWaveToChest();
    if (play.State()["ui"]["panels"]["cards"].get<bool>()) {
      play.Tap("card:0");
      play.StepSeconds(0.7);
    } else {
      play.Tap("store_close");
    }
    play.Level().FinishMove();
  }
  play.Game().StopLevel();
  play.Step(1);
  json state = play.State();
  EXPECT_TRUE(state["ui"]["panels"]["lose"].get<bool>());
  EXPECT_EQ(state["ui"]["texts"]["loseDescription"], "You reached\nwave 5.");
  // Guards the next line: only from 2500 does the added hundred read as 2.6K.
  ASSERT_EQ(play.Game().Coin(), 2500);
  EXPECT_EQ(state["ui"]["texts"]["loseCoin"], "+2.6K");
  const int32_t coins = play.Game().Coin();
  play.Tap("lose_close");
  play.Step(1);
  state = play.State();
  EXPECT_EQ(state["coin"], coins + 100);
  EXPECT_EQ(state["waveIndex"], 1);
  EXPECT_FALSE(state["ui"]["panels"]["lose"].get<bool>());
}

}  // namespace
