// What the first drawn frame of a level and of the card panel shows: read in
// the render stage, where the frame is drawn, not a frame later.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Concretes/RoguelikeCard.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "support/played_level.hpp"

namespace {

using testing_support::PlayedLevel;

// Runs `look` in the render stage of every frame until it returns true.
class AtDrawTime {
 public:
  AtDrawTime(engine::Engine& engine, std::function<bool()> look) : engine_(engine) {
    hook_ = engine.AddStageHook(engine::FrameStage::Render, [this, look = std::move(look)] {
      if (!done_) done_ = look();
    });
  }
  ~AtDrawTime() { engine_.RemoveStageHook(hook_); }
  bool Done() const { return done_; }

 private:
  engine::Engine& engine_;
  int hook_ = 0;
  bool done_ = false;
};

std::string TextOf(const engine::Ref<engine::TextLabel>& label) { return label ? label->Text() : "?"; }

TEST(FirstFrameTest, TheLevelsFirstDrawnFrameShowsTheLoadedBalancesAndLevel) {
  PlayedLevel play;
  play.SaveInt("Coin", 1500);
  play.SaveInt("Gem", 777);
  play.SaveInt("LevelIndex", 4);
  std::string coin, gem, level;
  AtDrawTime look(play.Engine(), [&] {
    UIManager* ui = UIManager::Instance();
    if (!ui) return false;
    coin = TextOf(ui->_coinText);
    gem = TextOf(ui->_gemText);
    level = TextOf(ui->_levelText);
    return true;
  });
  play.Launch();
  ASSERT_TRUE(look.Done());
  EXPECT_EQ(coin, "1.5K");
  EXPECT_EQ(gem, "777");
  EXPECT_EQ(level, "Level 4");
}

TEST(FirstFrameTest, TheCardPanelsCardsStandInARowFromTheFirstFrameTheyShow) {
  PlayedLevel play;
  play.Launch();
  std::vector<float> centres;
  AtDrawTime look(play.Engine(), [&] {
    UIManager* ui = UIManager::Instance();
    if (!ui || !ui->_roguelikeCardPanel || !ui->_roguelikeCardPanel->ActiveInHierarchy()) return false;
    auto& system = play.Engine().Service<engine::UISystem>();
    const engine::Screen& screen = engine::Screen::Of(play.Engine());
    system.Layout(screen.Width(), screen.Height());
    for (const auto& card : ui->_roguelikeCards)
      if (card && card->sceneObject().ActiveInHierarchy())
        centres.push_back(card->GetComponent<engine::RectTransform>()->ScreenRect().Center().x);
    return true;
  });
  play.ClearWaveToChest();
  play.StepSeconds(1);
  ASSERT_TRUE(look.Done());
  ASSERT_EQ(centres.size(), 3u);
  // Three places across the panel, none on top of another.
  std::sort(centres.begin(), centres.end());
  EXPECT_GT(centres[1] - centres[0], 60.0f);
  EXPECT_GT(centres[2] - centres[1], 60.0f);
}

}  // namespace
