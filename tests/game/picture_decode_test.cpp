// The interface's pictures are decoded when first drawn: a level played
// headless decodes none of them, and a picture decoded late is the file's
// picture pixel for pixel.

#include <gtest/gtest.h>

#include <set>

#include "interface/ui_kit.hpp"
#include "support/played_level.hpp"

namespace {

TEST(PictureDecodeTest, AHeadlessLevelDecodesNoInterfacePictureAndADrawnOneIsTheFilesPicture) {
  // Reading Decoded() does not decode the picture, but once some test has drawn it the checks
  // below would fail for no fault of this level, so the test skips.
  if (content::ui_kit::Art("hud_bar")->Decoded())
    GTEST_SKIP() << "an earlier test in this process drew the interface";
  testing_support::PlayedLevel play;
  play.Launch();
  play.Step(60);
  // A set, so a sprite shared by several images or renderers is checked once.
  std::set<engine::Sprite*> pictures;
  for (const auto& image : play.Level().Engine().FindObjectsOfType<engine::Image>())
    if (image->GetSprite()) pictures.insert(image->GetSprite().get());
  for (const auto& renderer : play.Level().Engine().FindObjectsOfType<engine::SpriteRenderer>())
    if (renderer->sprite) pictures.insert(renderer->sprite.get());
  int fromFiles = 0;
  for (engine::Sprite* picture : pictures) {
    if (picture->name.find(".png") == std::string::npos) continue;  // made in code
    ++fromFiles;
    EXPECT_FALSE(picture->Decoded()) << picture->name;
    EXPECT_TRUE(picture->pixels.empty()) << picture->name;
  }
  // Without this floor the loop above would pass just as well if it had met no picture from a
  // file.
  EXPECT_GE(fromFiles, 8);

  const std::shared_ptr<engine::Sprite> bar = content::ui_kit::Art("hud_bar");
  const std::shared_ptr<engine::Sprite> eager = engine::Sprite::LoadPng(bar->name);
  ASSERT_TRUE(eager);
  // Both sizes are compared before Pixels() is asked for, so they may not depend on that call
  // having been made.
  EXPECT_EQ(bar->width, eager->width);
  EXPECT_EQ(bar->height, eager->height);
  EXPECT_EQ(bar->Pixels(), eager->pixels);
  EXPECT_TRUE(bar->Decoded());
}

TEST(PictureDecodeTest, AFileThatIsNoPictureIsRefusedWhenOpened) {
  // One file exists but holds no picture, the other does not exist; both must give null at
  // opening, not at the first draw.
  EXPECT_EQ(engine::Sprite::OpenPng(std::string(GEARSIEGE_SOURCE_DIR) + "/README.md"), nullptr);
  EXPECT_EQ(engine::Sprite::OpenPng("/nonexistent/picture.png"), nullptr);
}

}  // namespace
