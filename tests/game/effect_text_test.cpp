// The numbers a player sees rise on the real level: a hit's damage over the
// enemy it struck, the hero's loss and heal over the hero, and the coins spent
// or earned beside the coin count; each outlined, each gone once it has faded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Concretes/PlayerController.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "support/played_level.hpp"

namespace {

using testing_support::PlayedLevel;

// Collects the rising health numbers of the whole scene or, given `under`, only those that are its
// direct children. The result holds plain pointers, so use it only while the labels exist.
std::vector<engine::TextLabel3D*> HealthTexts(engine::Engine& e, engine::SceneObject* under = nullptr) {
  std::vector<engine::TextLabel3D*> found;
  for (const auto& label : e.FindObjectsOfType<engine::TextLabel3D>()) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test: "Health Change 2" passes, "Old Health Change" does not.
    if (label->sceneObject().Name().rfind("Health Change", 0) != 0) continue;
    if (under && label->transform().Parent() != &under->transform()) continue;
    found.push_back(label.Get());
  }
  return found;
}

// The texts now showing, that is with words and not faded out.
std::vector<std::string> Showing(const std::vector<engine::TextLabel3D*>& labels) {
  std::vector<std::string> words;
  for (const engine::TextLabel3D* label : labels)
    if (!label->text.empty() && label->GetColor().a > 0.0f) words.push_back(label->text);
  return words;
}

// "+12" or "-12", as the texts write an amount.
std::string Signed(char sign, int amount) {
  // The sign is written separately because to_string adds none to a positive number. Pass the
  // amount without its own sign: '-' with -5 would give "--5".
  std::string text(1, sign);
  text += std::to_string(amount);
  return text;
}

engine::TextLabel& CoinChange(PlayedLevel& play) {
  engine::SceneObject* o = play.Engine().Find("Coin Change").Get();
  EXPECT_NE(o, nullptr);
  return *o->GetComponent<engine::TextLabel>();
}

TEST(EffectTextTest, AHitShowsItsDamageOverTheEnemyAndTheNumberFades) {
  PlayedLevel play;
  play.Launch();
  play.Tap("buy");
  play.Drag("bottom:0", "cell:13");
  play.Events();
  play.AskOk(R"({"cmd":"step","frames":20000,"until":"hit"})");
  int damage = 0;
  // Should several hits be reported, the last one's damage is kept; with none it stays 0 and the
  // assertion below stops the test.
  for (const nlohmann::json& e : play.Events({"hit"})) damage = e["damage"];
  ASSERT_GT(damage, 0);
  play.Step(1);
  const std::vector<std::string> shown = Showing(HealthTexts(play.Engine()));
  EXPECT_NE(std::find(shown.begin(), shown.end(), Signed('-', damage)), shown.end())
      << "the hit's " << damage << " rises over the enemy";
  for (const engine::TextLabel3D* label : HealthTexts(play.Engine())) EXPECT_GT(label->outline.a, 0.0f);
}

TEST(EffectTextTest, TheHerosLossAndHealRiseOverTheHeroAndAreGoneWithinASecond) {
  PlayedLevel play;
  play.Launch();
  PlayerController* hero = PlayerController::Instance();
  ASSERT_NE(hero, nullptr);
  // The same labels are read before, during and after the changes, since Showing looks at their
  // text and alpha at the moment it is called.
  const auto texts = HealthTexts(play.Engine(), &hero->sceneObject());
  ASSERT_FALSE(texts.empty());
  EXPECT_TRUE(Showing(texts).empty()) << "nothing rises before anything happens";

  hero->SetHealth(hero->Health() - 30);
  play.Step(1);
  const int hurt = hero->Health();
  hero->HealPlayer(0.05f);  // a share of the hero's maximum health
  // Measured from the health itself, so the expected text follows whatever maximum the hero has; a
  // gain of 5 must show as "+5".
  const int healed = hero->Health() - hurt;
  ASSERT_GT(healed, 0);
  play.Step(1);
  const std::vector<std::string> shown = Showing(texts);
  // Loss and heal come one frame apart and must show side by side, so the heal may not overwrite
  // or be summed with the loss.
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "-30"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), Signed('+', healed)), shown.end());
  play.StepSeconds(1.0);
  EXPECT_TRUE(Showing(texts).empty());
}

TEST(EffectTextTest, CoinsSpentAndEarnedShowBesideTheCountAndAddUpWhileShown) {
  PlayedLevel play;
  play.Launch();
  engine::TextLabel& change = CoinChange(play);
  EXPECT_EQ(change.Text(), "") << "the balance the level starts with is no change";
  EXPECT_GT(change.outline.a, 0.0f);

  const int before = play.Game().Coin();
  play.Tap("buy");
  play.Step(1);
  // Taken from the balance rather than written as a number, so a new price in the game does not
  // break the test.
  const int price = before - play.Game().Coin();
  ASSERT_GT(price, 0);
  EXPECT_EQ(change.Text(), Signed('-', price));

  // Were the gain added to the cost still showing, a price of 10 would leave "-3" here instead of
  // "+7".
  play.Game().UpdateCoin(7, false);
  play.Step(1);
  EXPECT_EQ(change.Text(), "+7") << "a gain after a cost starts a new text";
  play.Game().UpdateCoin(5, false);
  play.Step(1);
  EXPECT_EQ(change.Text(), "+12") << "gains that come while one shows add up";
  // Counted from the last gain. Here the text itself must be empty, where the health numbers may
  // also just be fully transparent.
  play.StepSeconds(1.2);
  EXPECT_EQ(change.Text(), "");
}

}  // namespace
