// Every text of the level's interface, shown or waiting in a closed panel,
// fits the box it is drawn in: laid out with the fonts the game draws with,
// at the size the frame draws it, at the phone's size and at twice it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera.hpp"
#include "engine/text.hpp"
#include "engine/texture_atlas.hpp"
#include "engine/ui.hpp"
#include "support/played_level.hpp"

namespace {

using testing_support::PlayedLevel;

void CollectLabels(engine::SceneObject& o, std::vector<engine::TextLabel*>& out) {
  for (const auto& label : o.GetComponents<engine::TextLabel>()) out.push_back(label.Get());
  for (engine::Transform* child : o.transform().Children()) CollectLabels(child->sceneObject(), out);
}

std::string PathOf(engine::SceneObject& o) {
  std::string path = o.Name();
  for (engine::Transform* t = o.transform().Parent(); t; t = t->Parent()) path = t->sceneObject().Name() + "/" + path;
  return path;
}

TEST(TextFitTest, EveryInterfaceTextFitsItsBox) {
  engine::FreeTypeFonts fonts;
  if (!fonts.Available()) GTEST_SKIP() << "the DejaVu fonts (fonts-dejavu-core) are not installed";
  for (const auto& [width, height] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
    PlayedLevel play(testing_support::Player::New);
    play.SetWindowSize(width, height);
    play.Launch();
    // Long balances, as a player who has played a while has.
    play.Game().UpdateCoin(1'234'567, true);
    play.Game().UpdateGem(98'765, true);
    play.Step(2);
    auto& ui = play.Engine().Service<engine::UISystem>();
    ui.Layout(width, height);
    std::vector<engine::TextLabel*> labels;
    for (engine::Canvas* canvas : ui.Canvases())
      if (!canvas->IsWorld()) CollectLabels(canvas->sceneObject(), labels);
    ASSERT_GT(labels.size(), 20u);
    engine::GlyphCache glyphs(&fonts);
    engine::TextureAtlas atlas;
    int measured = 0;
    for (engine::TextLabel* label : labels) {
      if (label->Text().empty()) continue;
      auto rect = label->GetComponent<engine::RectTransform>();
      ASSERT_TRUE(rect);
      const engine::Rect local = rect->LocalRect();
      const engine::Rect screen = rect->ScreenRect();
      if (local.Size().y <= 0.0f) continue;
      // Pixels per element unit, as the frame rasterises the text.
      const float pixelsPerUnit = screen.Size().y / local.Size().y;
      if (pixelsPerUnit <= 0.0f) continue;  // scaled to nothing: a panel folded away
      const int pixels = std::max(1, static_cast<int>(std::lround(label->fontSize * pixelsPerUnit)));
      const engine::TextBox box{screen.Size().x, screen.Size().y, label->alignment, label->wrap, label->shrinkToFit};
      std::vector<engine::GlyphQuad> quads;
      glyphs.Layout(label->Text(), pixels, label->bold, box, atlas, quads);
      engine::Rect ink{{1e9f, 1e9f}, {-1e9f, -1e9f}};
      for (const engine::GlyphQuad& q : quads) {
        ink.min = glm::min(ink.min, q.min);
        ink.max = glm::max(ink.max, q.max);
      }
      if (quads.empty()) continue;
      ++measured;
      // A pixel of smoothing may touch the edge.
      EXPECT_TRUE(ink.min.x >= -1.0f && ink.min.y >= -1.0f && ink.max.x <= box.width + 1.0f &&
                  ink.max.y <= box.height + 1.0f)
          << "\"" << label->Text() << "\" (" << PathOf(label->sceneObject()) << ") runs out of its " << box.width
          << " x " << box.height << " box at " << width << "x" << height << ": its ink spans " << ink.min.x << ","
          << ink.min.y << " to " << ink.max.x << "," << ink.max.y;
    }
    EXPECT_GT(measured, 20);
  }
}

}  // namespace
