// The hand icon that follows the pointer, on the real level.

#include <gtest/gtest.h>

#include "Concretes/MouseHandIcon.hpp"
#include "support/played_level.hpp"

namespace {

using testing_support::PlayedLevel;

TEST(PointerIconTest, TheHandFollowsThePointerAndPressesWhileTheButtonIsDown) {
  PlayedLevel play;
  play.Launch();
  MouseHandIcon& icon = *play.Engine().FindObjectOfType<MouseHandIcon>();
  engine::Image& image = *icon.handImage;
  EXPECT_EQ(image.GetSprite(), icon.handIcon);

  play.AskOk(R"({"cmd":"pointer","x":120,"y":700,"down":false})");
  play.Step(1);
  // The fingertip is the icon's pivot: it sits on the pointer.
  const engine::Rect at = icon.rectTransform->ScreenRect();
  const engine::Vector2 pivot = icon.rectTransform->Pivot();
  EXPECT_NEAR(at.min.x + at.Size().x * pivot.x, 120.0f, 1.0f);
  EXPECT_NEAR(at.min.y + at.Size().y * (1.0f - pivot.y), 700.0f, 1.0f);
  EXPECT_TRUE(image.Enabled());

  play.AskOk(R"({"cmd":"pointer","x":120,"y":700,"down":true})");
  play.Step(1);
  EXPECT_EQ(image.GetSprite(), icon.clickIcon);
  play.Step(5);  // held: stays pressed
  EXPECT_EQ(image.GetSprite(), icon.clickIcon);
  play.AskOk(R"({"cmd":"pointer","x":120,"y":700,"down":false})");
  play.Step(1);
  EXPECT_EQ(image.GetSprite(), icon.handIcon);

  // Without a pressing picture the hand stays as it is.
  icon.clickIcon = nullptr;
  play.AskOk(R"({"cmd":"pointer","x":120,"y":700,"down":true})");
  play.Step(1);
  EXPECT_EQ(image.GetSprite(), icon.handIcon);
}

}  // namespace
