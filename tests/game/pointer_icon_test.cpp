// The pointer icon that follows the pointer, on the real level.

#include <gtest/gtest.h>

#include "Concretes/MouseHandIcon.hpp"
#include "control/targets.hpp"
#include "engine/pointer.hpp"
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

// One pointer shows: the icon is a picture of its own (not the tutorial's
// hand), the window's cursor is hidden while it shows, it grows with the
// screen, and over a control it lets the caption under it through.
TEST(PointerIconTest, IsItsOwnPictureHidesTheCursorScalesAndLetsCaptionsThrough) {
  float widths[2] = {0, 0};
  const int sizes[2][2] = {{540, 960}, {1080, 1920}};
  for (int i = 0; i < 2; ++i) {
    PlayedLevel play(testing_support::Player::New);
    play.SetWindowSize(sizes[i][0], sizes[i][1]);
    play.Launch();
    MouseHandIcon& icon = *play.Engine().FindObjectOfType<MouseHandIcon>();
    engine::Image& image = *icon.handImage;
    EXPECT_FALSE(image.raycastTarget);
    // The tutorial's first hint points at the buy button with its hand.
    const engine::Image* hintHand = nullptr;
    for (const auto& other : play.Engine().FindObjectsOfType<engine::Image>())
      if (other.Get() != &image && other->IsActiveAndEnabled() && other->sceneObject().Name() == "Hand")
        hintHand = other.Get();
    ASSERT_NE(hintHand, nullptr);
    EXPECT_NE(hintHand->GetSprite(), image.GetSprite());

    const float scale = static_cast<float>(sizes[i][0]) / 540.0f;
    play.AskOk(R"({"cmd":"pointer","x":)" + std::to_string(100 * scale) + R"(,"y":)" + std::to_string(500 * scale) +
               R"(,"down":false})");
    play.Step(2);
    EXPECT_TRUE(engine::Pointer::Of(play.Engine()).IconShown());
    EXPECT_FLOAT_EQ(image.GetColor().a, 1.0f);  // over the board
    play.Engine().Service<engine::UISystem>().Layout(sizes[i][0], sizes[i][1]);  // as a drawn frame is
    widths[i] = icon.rectTransform->ScreenRect().Size().x;

    std::string error;
    const auto buy = control::TapTargetScreenPoint(play.Engine(), "buy", error);
    ASSERT_TRUE(buy) << error;
    play.AskOk(R"({"cmd":"pointer","x":)" + std::to_string(buy->x) + R"(,"y":)" + std::to_string(buy->y) +
               R"(,"down":false})");
    play.Step(1);
    const engine::Image* under = play.Engine().Service<engine::UISystem>().HitTest(*buy);
    EXPECT_LT(image.GetColor().a, 0.6f) << "the icon hides the buy button's caption; under it: "
                                        << (under ? under->sceneObject().Name() : "nothing");
  }
  EXPECT_NEAR(widths[1], 2.0f * widths[0], 1.0f);
}

}  // namespace
