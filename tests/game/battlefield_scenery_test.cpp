// The battlefield's scenery on the real level: the layers behind the ground
// follow its scroll by their shares through the leap-frog of the ground pieces,
// always cover the screen, every scenery picture is the one rendered for
// the screen's size, drawn a texel to a pixel, and the far layers' and the
// ground's opaque insides are drawn unblended, with depth.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/camera.hpp"
#include "engine/render_frame.hpp"
#include "engine/ui.hpp"
#include "level/level_layout.hpp"
#include "level/scenery.hpp"
#include "support/level_fixture.hpp"
#include "support/played_level.hpp"

namespace {

using testing_support::LevelFixture;
using testing_support::PlayedLevel;

struct LayerCase {
  const char* picture;
  float share;  // of the ground's scroll
};
constexpr LayerCase kLayers[] = {{"scenery_sky", 0.06f}, {"scenery_hills", 0.25f}, {"scenery_tree_line", 0.55f}};
// Half the width the level's camera shows at its 9:16 shape, and a little more.
constexpr float kHalfView = 5.5f;

std::vector<engine::SpriteRenderer*> Tiles(engine::Engine& e, const std::string& picture) {
  std::vector<engine::SpriteRenderer*> tiles;
  for (int i = 0; i < 3; ++i) {
    engine::SceneObject* tile = e.Find(picture + " " + std::to_string(i)).Get();
    if (tile) tiles.push_back(tile->GetComponent<engine::SpriteRenderer>().Get());
  }
  return tiles;
}

float WorldWidth(const engine::SpriteRenderer& r) {
  return static_cast<float>(r.sprite->width) / r.sprite->pixelsPerUnit;
}

// The tiles lie edge to edge and reach past both sides of the view.
void ExpectCoversTheView(const std::vector<engine::SpriteRenderer*>& tiles, const std::string& what) {
  std::vector<std::pair<float, float>> spans;
  for (const engine::SpriteRenderer* t : tiles) {
    const float x = t->transform().Position().x, half = 0.5f * WorldWidth(*t);
    spans.push_back({x - half, x + half});
  }
  std::sort(spans.begin(), spans.end());
  EXPECT_LE(spans.front().first, -kHalfView) << what;
  EXPECT_GE(spans.back().second, kHalfView) << what;
  // Edge to edge, overlapping by a pixel or so and never leaving a gap.
  for (size_t i = 1; i < spans.size(); ++i) {
    EXPECT_LE(spans[i].first, spans[i - 1].second) << what;
    EXPECT_GE(spans[i].first, spans[i - 1].second - 0.05f) << what;
  }
}

TEST(BattlefieldSceneryTest, FarLayersFollowTheGroundByTheirSharesThroughTheLeapFrog) {
  LevelFixture level;
  level.Start();
  level.Step(2);
  engine::Engine& e = level.Engine();
  auto* parallax = e.FindObjectOfType<content::ParallaxScenery>().Get();
  ASSERT_NE(parallax, nullptr);
  std::vector<std::vector<engine::SpriteRenderer*>> layers;
  std::vector<float> lastX;
  for (const LayerCase& c : kLayers) {
    layers.push_back(Tiles(e, c.picture));
    ASSERT_EQ(layers.back().size(), 3u) << c.picture;
    lastX.push_back(layers.back()[1]->transform().Position().x);
  }
  std::vector<float> moved(std::size(kLayers), 0.0f);
  float groundLast = level.Game().Environment1()->transform().Position().x;
  float groundMoved = 0.0f;
  int jumps = 0;

  int frames = 0;
  auto watch = [&] {
    const float g = level.Game().Environment1()->transform().Position().x;
    float step = g - groundLast;
    groundLast = g;
    // A jump two lengths ahead, in the frame that ends a move.
    if (step > 20.0f) {
      step -= 40.0f;
      ++jumps;
    }
    groundMoved += step;
    for (size_t i = 0; i < layers.size(); ++i) {
      const float x = layers[i][1]->transform().Position().x;
      float layerStep = x - lastX[i];
      lastX[i] = x;
      // The middle tile wraps round by the tiles' spacing; that is not a move.
      const float w = layers[i][2]->transform().Position().x - layers[i][1]->transform().Position().x;
      if (layerStep > 0.5f * w) layerStep -= w;
      if (layerStep < -0.5f * w) layerStep += w;
      EXPECT_LE(layerStep, 1e-4f) << kLayers[i].picture << " never moves back";
      moved[i] += layerStep;
      ExpectCoversTheView(layers[i], kLayers[i].picture);
    }
  };
  auto stepThroughMove = [&] {
    for (int i = 0; i < 600 && level.Game().IsEnvironmentMoving(); ++i, ++frames) {
      level.Step(1);
      watch();
    }
  };
  // Two wave intervals: four moves, in which the first ground piece jumps once.
  for (int wave = 0; wave < 2; ++wave) {
    ASSERT_TRUE(level.ClearWave());
    stepThroughMove();
    level.LeaveChest();
    stepThroughMove();
  }
  EXPECT_GT(frames, 4 * 140) << "four moves of 2.5 s were seen frame by frame";
  EXPECT_NEAR(groundMoved, -40.0f, 0.01f);
  EXPECT_EQ(jumps, 1) << "the first piece leap-frogged once";
  EXPECT_NEAR(parallax->Travelled(), -40.0f, 0.01f);
  for (size_t i = 0; i < layers.size(); ++i)
    EXPECT_NEAR(moved[i], -40.0f * kLayers[i].share, 0.01f) << kLayers[i].picture;
}

TEST(BattlefieldSceneryTest, EveryPictureIsTheOneRenderedForTheScreenDrawnATexelToAPixel) {
  PlayedLevel play;
  play.SetWindowSize(540, 960);
  play.Launch();
  auto* crisp = play.Engine().FindObjectOfType<content::CrispScenery>().Get();
  ASSERT_NE(crisp, nullptr);
  const std::vector<engine::SpriteRenderer*> renderers = crisp->Renderers();
  ASSERT_GE(renderers.size(), 2u * 2u + 3u * 3u) << "the ground tiles of both pieces and the three far layers";

  // Before and after the window changes size mid-level, and back.
  for (const int height : {960, 1920, 960}) {
    play.SetWindowSize(height * 9 / 16, height);
    play.Step(1);
    const float pixelsPerUnit = static_cast<float>(height) / (2.0f * content::level_layout::kCameraHalfHeight);
    for (const engine::SpriteRenderer* r : renderers) {
      ASSERT_TRUE(r->sprite) << r->sceneObject().Name();
      EXPECT_NEAR(r->sprite->pixelsPerUnit / pixelsPerUnit, 1.0f, 0.005f)
          << r->sceneObject().Name() << " at " << height << " pixels high";
      EXPECT_EQ(r->transform().LocalScale(), engine::Vector3(1, 1, 1)) << r->sceneObject().Name();
    }
  }
}

TEST(BattlefieldSceneryTest, TheLayersInsidesGoThroughTheOpaquePassAtTheirOwnDepths) {
  // During the first wave, at both screen sizes: where each layer's picture is
  // opaque and shows (the sky above the hills, the foot of the hills, of the
  // tree line, the ground under the path), an opaque-pass quad at the depth of
  // one of that layer's tiles covers the pixel, across the screen.
  struct Case {
    const char* picture;
    float y;  // world y of points inside the picture's opaque block
  };
  const Case cases[] = {{"scenery_sky", 6.5f}, {"scenery_hills", 3.1f}, {"scenery_tree_line", 2.6f},
                        {"scenery_ground", 1.0f}};
  for (const int height : {960, 1920}) {
    SCOPED_TRACE(std::to_string(height) + " pixels high");
    const int width = height * 9 / 16;
    PlayedLevel play;
    play.SetWindowSize(width, height);
    play.Launch();
    play.StepSeconds(2.0);
    engine::FreeTypeFonts fonts;
    engine::GlyphCache glyphs{&fonts};
    engine::TextureAtlas atlas;
    engine::RenderFrameBuilder builder{atlas, glyphs};
    engine::RenderFrame frame;
    builder.Build(play.Engine(), width, height, frame);
    const auto pixel = [&](const engine::Vector3& world) {
      const engine::Vector4 clip = frame.camera.viewProjection * engine::Vector4(world, 1.0f);
      return engine::Vector2((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(width),
                             (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(height));
    };
    const auto covers = [&](const engine::QuadVertex* v, engine::Vector2 p) {
      const engine::Vector2 a = pixel(v[0].position), b = pixel(v[1].position), c = pixel(v[2].position);
      const auto side = [&](engine::Vector2 from, engine::Vector2 to) {
        return (to.x - from.x) * (p.y - from.y) - (to.y - from.y) * (p.x - from.x);
      };
      const float ab = side(a, b), bc = side(b, c), ca = side(c, a);
      return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
    };
    const std::vector<engine::SpriteRenderer*> renderers =
        play.Engine().FindObjectOfType<content::CrispScenery>()->Renderers();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.picture);
      std::vector<float> depths;
      for (const engine::SpriteRenderer* r : renderers)
        if (r->sprite->name.find(std::string("/") + c.picture) != std::string::npos)
          depths.push_back(r->transform().Position().z);
      ASSERT_FALSE(depths.empty());
      for (const float x : {-4.5f, -1.5f, 0.5f, 3.0f, 4.5f}) {
        const engine::Vector2 at = pixel({x, c.y, 0});
        bool found = false;
        for (const engine::DrawCommand& d : frame.commands) {
          if (d.kind != engine::DrawCommand::Kind::OpaqueQuads) continue;
          for (uint32_t i = d.first; i + 2 < d.first + d.count && !found; i += 3) {
            const engine::QuadVertex* v = &frame.quadVertices[i];
            const bool ours = std::any_of(depths.begin(), depths.end(),
                                          [&](float z) { return std::abs(v->position.z - z) < 1e-4f; });
            found = ours && covers(v, at);
          }
        }
        EXPECT_TRUE(found) << "at x = " << x;
      }
    }
  }
}

}  // namespace
