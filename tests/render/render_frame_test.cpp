// What a frame is built into, before any GL: few draw calls for a game-sized
// scene, glyphs on whole pixels, nothing rasterised again in steady state,
// and an atlas that stays bounded.

#include <gtest/gtest.h>

#include <cmath>

#include "demo/board_scene.hpp"
#include "engine/backend.hpp"
#include "engine/core.hpp"
#include "engine/render_frame.hpp"
#include "engine/ui.hpp"

namespace {

struct Builder {
  engine::FreeTypeFonts fonts;
  engine::GlyphCache glyphs{&fonts};
  engine::TextureAtlas atlas;
  engine::RenderFrameBuilder builder{atlas, glyphs};
  engine::RenderFrame frame;
};

TEST(RenderFrameTest, TheGameSizedSceneDrawsInAFewBatchesAndRastersNothingTwice) {
  engine::Engine e(1);
  e.SetBuildList({demo::BoardScene()});
  e.LoadSceneImmediately(0);
  e.RunFrames(1);
  Builder b;
  ASSERT_TRUE(b.fonts.Available());
  b.builder.Build(e, 540, 960, b.frame);
  EXPECT_LE(b.frame.commands.size(), 20u);
  EXPECT_GT(b.frame.Triangles(), 4000u);
  const size_t rasterised = b.glyphs.Rasterised(), entries = b.atlas.EntryCount();
  const auto generation = b.atlas.Generation();
  for (int i = 0; i < 3; ++i) {
    e.RunFrames(1);
    b.builder.Build(e, 540, 960, b.frame);
  }
  EXPECT_EQ(b.glyphs.Rasterised(), rasterised);
  EXPECT_EQ(b.atlas.EntryCount(), entries);
  EXPECT_EQ(b.atlas.Generation(), generation);
}

TEST(RenderFrameTest, ScreenTextLandsOnWholePixels) {
  // 800 x 600 matched by width: 0.74 pixels per unit, so positions fall between pixels.
  engine::Engine e(1);
  auto& canvas = e.CreateObject("Canvas");
  canvas.AddComponent<engine::RectTransform>();
  canvas.AddComponent<engine::Canvas>();
  auto& label = e.CreateObject("Label", &canvas.transform());
  label.AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10.3f, 7.7f},
                                                    {500, 80});
  label.AddComponent<engine::TextLabel>("Wave 12/13", 37.0f);
  Builder b;
  b.builder.Build(e, 800, 600, b.frame);
  size_t checked = 0;
  for (const engine::DrawCommand& c : b.frame.commands) {
    if (c.kind != engine::DrawCommand::Kind::ScreenQuads) continue;
    for (uint32_t i = c.first; i < c.first + c.count; ++i) {
      const engine::Vector3 p = b.frame.quadVertices[i].position;
      EXPECT_EQ(p.x, std::round(p.x));
      EXPECT_EQ(p.y, std::round(p.y));
      ++checked;
    }
  }
  EXPECT_GE(checked, 9u * 6u);  // every glyph but the space
}

TEST(RenderFrameTest, TheAtlasStartsAgainRatherThanGrowWithoutEnd) {
  // Pictures that come and go (captions, tweened sizes): never more pages than
  // allowed, and what a frame asks for is always there in that frame.
  engine::TextureAtlas atlas;
  auto big = engine::Sprite::Solid("big", 1500, 1500, engine::Color::Red());
  for (int frame = 0; frame < 3 * engine::TextureAtlas::kMaxPages; ++frame) {
    atlas.BeginFrame();
    big->id = engine::Sprite::NextId();  // a new picture each frame
    ASSERT_NE(atlas.SpriteRegion(*big), nullptr) << frame;
    ASSERT_LE(atlas.PageCount(), engine::TextureAtlas::kMaxPages + 2);
  }
  // One too large for a page is shrunk to fit rather than dropped.
  auto huge = engine::Sprite::Solid("huge", 4100, 100, engine::Color::Blue());
  atlas.BeginFrame();
  const engine::AtlasRegion* r = atlas.SpriteRegion(*huge);
  ASSERT_NE(r, nullptr);
  EXPECT_LE(r->width, engine::TextureAtlas::kPageSize);
}

}  // namespace
