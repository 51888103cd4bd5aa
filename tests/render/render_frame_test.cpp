// What a frame is built into, before any GL: few draw calls for a game-sized
// scene, glyphs on whole pixels, nothing rasterised again in steady state,
// and an atlas that stays bounded.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "demo/board_scene.hpp"
#include "engine/backend.hpp"
#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "engine/random.hpp"
#include "engine/render_frame.hpp"
#include "engine/ui.hpp"
#include "render/render_support.hpp"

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
  // Pictures that come and go (captions, tweened sizes): never more rows held
  // than the cap, whatever height the renderer allows its pages, and what a
  // frame asks for is always there in that frame.
  using engine::TextureAtlas;
  for (const int limit : {TextureAtlas::kMinPageRows, TextureAtlas::kRowCap}) {
    SCOPED_TRACE(limit);
    TextureAtlas atlas;
    atlas.SetPageRowLimit(limit);
    const uint64_t generation = atlas.Generation();
    auto big = engine::Sprite::Solid("big", 1500, 1500, engine::Color::Red());
    for (int frame = 0; frame < 24; ++frame) {
      atlas.BeginFrame();
      big->id = engine::Sprite::NextId();  // a new picture each frame
      ASSERT_NE(atlas.SpriteRegion(*big), nullptr) << frame;
      ASSERT_LE(atlas.RowsHeld(), TextureAtlas::kRowCap) << frame;
      // Tall pages hold it all on one.
      if (limit == TextureAtlas::kRowCap) {
        ASSERT_EQ(atlas.PageCount(), 1) << frame;
      }
    }
    EXPECT_GT(atlas.Generation(), generation);
    // One too large for a page is shrunk to fit rather than dropped, to the
    // same size whatever the page height.
    auto huge = engine::Sprite::Solid("huge", 4100, 100, engine::Color::Blue());
    atlas.BeginFrame();
    const engine::AtlasRegion* r = atlas.SpriteRegion(*huge);
    ASSERT_NE(r, nullptr);
    EXPECT_LE(r->width, TextureAtlas::kPageWidth - 2);
    EXPECT_EQ(r->height, 100 * r->width / 4100);
  }
}

TEST(RenderFrameTest, TallPagesHoldRowsInProportionToWhatIsPacked) {
  // Twenty pictures of 1000 x 300 go two to a shelf: 3020 rows. A renderer
  // allowing tall pages keeps them on one page of that height; one allowing
  // only the smallest page height needs a second page, as tall as the first.
  using engine::TextureAtlas;
  struct Case {
    int limit;
    int pages;
    int tallest;
  };
  const Case cases[] = {{TextureAtlas::kRowCap, 1, 10 * 302}, {TextureAtlas::kMinPageRows, 2, 6 * 302}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    TextureAtlas atlas;
    atlas.SetPageRowLimit(c.limit);
    auto picture = engine::Sprite::Solid("strip", 1000, 300, engine::Color::Green());
    std::vector<engine::AtlasRegion> placed;
    for (int i = 0; i < 20; ++i) {
      picture->id = engine::Sprite::NextId();
      const engine::AtlasRegion* r = atlas.SpriteRegion(*picture);
      ASSERT_NE(r, nullptr) << i;
      placed.push_back(*r);
    }
    EXPECT_EQ(atlas.PageCount(), c.pages);
    EXPECT_EQ(atlas.TallestPageRows(), c.tallest);
    EXPECT_EQ(atlas.RowsHeld(), c.pages * c.tallest);
    // Places in page widths down the page too, none overlapping another.
    for (size_t i = 0; i < placed.size(); ++i) {
      const engine::AtlasRegion& a = placed[i];
      EXPECT_NEAR((a.v1 - a.v0) * TextureAtlas::kPageWidth, 300.0f, 1e-3f);
      EXPECT_LE(a.v1 * TextureAtlas::kPageWidth, static_cast<float>(atlas.PageRows(a.page)));
      for (size_t j = 0; j < i; ++j) {
        const engine::AtlasRegion& b = placed[j];
        const bool apart = a.page != b.page || a.u1 <= b.u0 || b.u1 <= a.u0 || a.v1 <= b.v0 || b.v1 <= a.v0;
        EXPECT_TRUE(apart) << i << " over " << j;
      }
    }
  }
}

}  // namespace

namespace {

engine::SceneObject& AddPicture(engine::Engine& e, engine::Vector3 at, float alpha, int order, int size = 100) {
  auto& o = e.CreateObject("Picture");
  o.transform().SetPosition(at);
  auto& r = *o.AddComponent<engine::SpriteRenderer>(
      engine::Sprite::Solid("block", size, size, engine::Color(0.2f, 0.4f, 0.6f, alpha)));
  r.sortingOrder = order;
  return o;
}

// Twice the area of the triangles of `kind`, in 255ths of their picture squared.
int64_t DoubleAreaOf(const engine::RenderFrame& frame, engine::DrawCommand::Kind kind) {
  int64_t area = 0;
  for (const auto& c : frame.commands) {
    if (c.kind != kind) continue;
    for (uint32_t i = c.first; i + 2 < c.first + c.count; i += 3) {
      const auto& a = frame.quadVertices[i].edge;
      const auto& b = frame.quadVertices[i + 1].edge;
      const auto& d = frame.quadVertices[i + 2].edge;
      area += std::abs((b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]));
    }
  }
  return area;
}

size_t CommandsOf(const engine::RenderFrame& frame, engine::DrawCommand::Kind kind) {
  size_t vertices = 0;
  for (const auto& c : frame.commands)
    if (c.kind == kind) vertices += c.count;
  return vertices;
}

}  // namespace

TEST(RenderFrameTest, OpaquePicturesMoveIntoTheOpaquePassOnlyWhereTheOrderCannotChange) {
  using Kind = engine::DrawCommand::Kind;
  struct Case {
    const char* name;
    float behindAlpha;   // the picture first in the order, 10 units off
    float frontZ;        // the picture after it, over it on the screen
    float frontAlpha;
    float tilt;          // both turned about x by this many degrees, the front one kept parallel
    size_t opaqueQuads;  // quads in the opaque pass
  };
  const Case cases[] = {
      {"opaque over opaque, nearer", 1.0f, -2.0f, 1.0f, 0.0f, 2},
      {"see-through over opaque, nearer", 1.0f, -2.0f, 0.5f, 0.0f, 1},
      // Farther but later in the order: the first one's depth would hide it.
      {"opaque over opaque, farther", 1.0f, 2.0f, 1.0f, 0.0f, 0},
      // Coplanar: the depth test cannot tell them apart, blending keeps the order.
      {"opaque over opaque, coplanar", 1.0f, 0.0f, 1.0f, 0.0f, 0},
      // The one behind is hidden by depth where the front one covers it whole,
      // and the front one's edges still blend over it in the order.
      {"opaque over see-through", 0.5f, -2.0f, 1.0f, 0.0f, 1},
      // Tilted planes whose spans of distance overlap, one in front of the
      // other everywhere: a cell on a tilted board.
      {"tilted, parallel, nearer", 1.0f, -0.2f, 1.0f, 60.0f, 2},
      {"tilted, parallel, farther", 1.0f, 0.2f, 1.0f, 60.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine e(1);
    auto& behind = AddPicture(e, {0, 0, 0}, c.behindAlpha, 0, 300);
    auto& front = AddPicture(e, {0, 0, 0}, c.frontAlpha, 1);
    front.transform().SetParent(&behind.transform());
    front.transform().SetLocalPosition({0.2f, 0.2f, c.frontZ});
    behind.transform().SetRotation(engine::math::Euler(c.tilt, 0, 0));
    e.RunFrames(1);
    Builder b;
    b.builder.Build(e, 1200, 1200, b.frame);
    EXPECT_EQ(CommandsOf(b.frame, Kind::OpaqueQuads), c.opaqueQuads * 6);
    // The rest are drawn whole among the world quads; an opaque-pass picture
    // there again as four bands along its sides, for its edges (the rows below
    // and above its inside split where the inside's sides meet them).
    EXPECT_EQ(CommandsOf(b.frame, Kind::WorldQuads), (2 - c.opaqueQuads) * 6 + c.opaqueQuads * (4 + 4 + 2 + 2) * 3);
  }
  // A picture a few dozen pixels across is not worth the blocks around its inside.
  engine::Engine e(1);
  AddPicture(e, {0, 0, 0}, 1.0f, 0);
  e.RunFrames(1);
  Builder b;
  b.builder.Build(e, 400, 400, b.frame);
  EXPECT_EQ(CommandsOf(b.frame, Kind::OpaqueQuads), 0u);
  EXPECT_EQ(CommandsOf(b.frame, Kind::WorldQuads), 6u);
}

TEST(RenderFrameTest, EdgeBandsRunAlongEachSideWithoutOverlapping) {
  // An opaque picture alone goes into the opaque pass; its bands among the
  // world quads cover a strip of at least a pixel and a half along each side
  // (the edge pixels lie within half a pixel of it) and meet without overlap.
  engine::Engine e(1);
  AddPicture(e, {0, 0, 0}, 1.0f, 0, 300);
  e.RunFrames(1);
  Builder b;
  b.builder.Build(e, 400, 400, b.frame);
  ASSERT_EQ(CommandsOf(b.frame, engine::DrawCommand::Kind::OpaqueQuads), 6u);
  float left = 1e9f, right = -1e9f;
  int s0 = 255, s1 = 0, t0 = 255, t1 = 0;  // the inside, in 255ths of the picture
  for (const auto& c : b.frame.commands) {
    if (c.kind != engine::DrawCommand::Kind::OpaqueQuads) continue;
    for (uint32_t i = c.first; i < c.first + c.count; ++i) {
      const engine::QuadVertex& v = b.frame.quadVertices[i];
      left = std::min(left, v.position.x);
      right = std::max(right, v.position.x);
      s0 = std::min<int>(s0, v.edge[0]);
      s1 = std::max<int>(s1, v.edge[0]);
      t0 = std::min<int>(t0, v.edge[1]);
      t1 = std::max<int>(t1, v.edge[1]);
    }
  }
  // The picture is this many pixels wide (and as tall): the default view is
  // 60 degrees high, from 10 units off.
  const float pixels = (right - left) / (2.0f * std::tan(30.0f * engine::kDegToRad) * 10.0f) * 400.0f *
                       255.0f / static_cast<float>(s1 - s0);
  for (const int width : {s0, 255 - s1, t0, 255 - t1}) {
    EXPECT_LT(2 * width, 255);
    EXPECT_GE(static_cast<float>(width) / 255.0f * pixels, 1.5f);
  }
  // Bands that do not overlap cover the ring: the whole less the inside.
  EXPECT_EQ(DoubleAreaOf(b.frame, engine::DrawCommand::Kind::WorldQuads), 2 * (255 * 255 - (s1 - s0) * (t1 - t0)));
}

TEST(RenderFrameTest, TheAtlasKeepsNoPagesOnlyWhatWaitsForUpload) {
  engine::TextureAtlas atlas;
  EXPECT_EQ(atlas.PageCount(), 1);
  EXPECT_LE(atlas.PageRows(0), 8);  // the white texel's shelf, not a whole page
  const auto opaque = engine::Sprite::Solid("opaque", 300, 200, engine::Color::Red());
  const auto clear = engine::Sprite::Solid("clear", 10, 10, engine::Color(1, 1, 1, 0.5f));
  const engine::AtlasRegion* a = atlas.SpriteRegion(*opaque);
  const engine::AtlasRegion* b = atlas.SpriteRegion(*clear);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->opaque);
  EXPECT_FALSE(b->opaque);
  ASSERT_EQ(atlas.PendingUploads().size(), 3u);  // white, then the two pictures
  const engine::TextureAtlas::Upload& up = atlas.PendingUploads()[1];
  // Padded by one repeated pixel on each side.
  EXPECT_EQ(up.width, 302);
  EXPECT_EQ(up.height, 202);
  EXPECT_EQ(atlas.Pixels(up)[0], opaque->pixels[0]);
  EXPECT_EQ(atlas.PageRows(0), up.y + up.height);
  atlas.UploadsDone();
  EXPECT_TRUE(atlas.PendingUploads().empty());
  // Known pictures are not staged again.
  atlas.SpriteRegion(*opaque);
  EXPECT_TRUE(atlas.PendingUploads().empty());
}

TEST(RenderFrameTest, TextAndParticlesKeepAPictureBlendedOnlyWhereTheyMayDraw) {
  // 3D text and particles later in the order but farther off than an opaque
  // picture: where they may show over it, the picture stays blended (its depth
  // would hide them); well to the side of it, it goes into the opaque pass.
  using Kind = engine::DrawCommand::Kind;
  struct Case {
    const char* name;
    bool particles;
    const char* text;
    float x;  // of the text or the particles; the picture (a unit wide) is at 0
    size_t opaqueQuads;
  };
  const Case cases[] = {
      // Anchored beside the picture, the long line reaches over it.
      {"text reaching over the picture", false, "88888888", 1.5f, 0},
      {"text to the side", false, "99", 6.0f, 1},
      {"particles over the picture", true, "", 0.3f, 0},
      {"particles to the side", true, "", 6.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine e(1);
    AddPicture(e, {0, 0, 0}, 1.0f, 0, 100);
    auto& other = e.CreateObject("Other");
    other.transform().SetPosition({c.x, 0, 2});
    if (c.particles) {
      auto& fx = *other.AddComponent<engine::ParticleEffect>();
      fx.sortingOrder = 1;
      fx.Play();
    } else {
      other.AddComponent<engine::TextLabel3D>(c.text, 0.5f)->sortingOrder = 1;
    }
    e.RunFrames(2);
    Builder b;
    b.builder.Build(e, 1200, 1200, b.frame);
    EXPECT_EQ(CommandsOf(b.frame, Kind::OpaqueQuads), c.opaqueQuads * 6);
  }
}

TEST(RenderFrameTest, APictureFromAFileLetsItsPixelsGoOnceStagedAndIsDecodedAgainWhenNeeded) {
  // The atlas's staged copy is all the renderer needs; a picture opened from
  // a file is decoded again for another atlas (or one that started again),
  // while a picture made in code keeps its pixels, having nowhere to come from.
  const std::string path = ::testing::TempDir() + "atlas_picture.png";
  const auto drawn = engine::Sprite::FromFunction("gradient", 40, 30, [](float x, float y) {
    return engine::Color(x, y, 1.0f - x, 1.0f);
  });
  ASSERT_TRUE(engine::Sprite::SavePng(path, drawn->width, drawn->height, drawn->pixels));
  const auto picture = engine::Sprite::OpenPng(path);
  ASSERT_TRUE(picture);
  for (int atlasNumber = 0; atlasNumber < 2; ++atlasNumber) {
    SCOPED_TRACE(atlasNumber);
    engine::TextureAtlas atlas;
    ASSERT_NE(atlas.SpriteRegion(*picture), nullptr);
    ASSERT_NE(atlas.SpriteRegion(*drawn), nullptr);
    EXPECT_TRUE(picture->pixels.empty());
    EXPECT_FALSE(picture->Decoded());
    EXPECT_EQ(drawn->pixels.size(), 40u * 30u);
    // The staged block (one repeated pixel around it) holds the file's pixels.
    ASSERT_EQ(atlas.PendingUploads().size(), 3u);
    const engine::TextureAtlas::Upload& up = atlas.PendingUploads()[1];
    const uint32_t* staged = atlas.Pixels(up);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(staged[(y + 1) * up.width + x + 1], drawn->pixels[static_cast<size_t>(y * 40 + x)]) << x << "," << y;
  }
  EXPECT_EQ(picture->Pixels(), drawn->pixels);
}

TEST(RenderFrameTest, PicturesNotDrawnForAWhileAreLetGoAndTheRestPackedAgain) {
  // A large picture drawn once, a small one every frame: once the large one
  // has gone unused long enough, the small one (and the white texel) move to
  // a smaller packing and the large one is dropped, to be packed again if
  // drawn. Nothing moves while uploads still wait for the renderer, nor
  // while everything is still drawn (packing it again would gain nothing).
  using engine::TextureAtlas;
  struct Case {
    const char* name;
    bool renderer;  // a renderer takes the uploads and moves each frame
    bool bigDrawn;  // the large picture drawn every frame too
    size_t moves;
  };
  const Case cases[] = {{"with a renderer", true, false, 2},
                        {"uploads never taken", false, false, 0},
                        {"everything still drawn", true, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureAtlas atlas;
    atlas.SetPageRowLimit(TextureAtlas::kRowCap);
    const auto big = engine::Sprite::Solid("big", 1000, 1000, engine::Color::Red());
    const auto small = engine::Sprite::Solid("small", 100, 50, engine::Color::Blue());
    atlas.BeginFrame();
    ASSERT_NE(atlas.SpriteRegion(*big), nullptr);
    const engine::AtlasRegion before = *atlas.SpriteRegion(*small);
    const int heldBefore = atlas.RowsHeld();
    std::vector<TextureAtlas::Move> moves;
    for (uint64_t frame = 0; frame < TextureAtlas::kIdleFrames + 2 * TextureAtlas::kCompactCheckFrames; ++frame) {
      if (c.renderer) {
        moves.insert(moves.end(), atlas.PendingMoves().begin(), atlas.PendingMoves().end());
        atlas.MovesDone();
        atlas.UploadsDone();
      }
      atlas.BeginFrame();
      ASSERT_NE(atlas.SpriteRegion(*small), nullptr);
      if (c.bigDrawn) {
        ASSERT_NE(atlas.SpriteRegion(*big), nullptr);
      }
    }
    ASSERT_EQ(moves.size(), c.moves);
    if (c.moves == 0) {
      EXPECT_EQ(atlas.RowsHeld(), heldBefore);
      continue;
    }
    EXPECT_LT(atlas.RowsHeld(), 64);
    const engine::AtlasRegion after = *atlas.SpriteRegion(*small);
    const auto moved = std::find_if(moves.begin(), moves.end(), [](const TextureAtlas::Move& m) { return m.width == 102; });
    ASSERT_NE(moved, moves.end());
    EXPECT_EQ(moved->height, 52);
    EXPECT_EQ(moved->fromX + 1, static_cast<int>(before.u0 * TextureAtlas::kPageWidth));
    EXPECT_EQ(moved->fromY + 1, static_cast<int>(before.v0 * TextureAtlas::kPageWidth));
    EXPECT_EQ(moved->toX + 1, static_cast<int>(after.u0 * TextureAtlas::kPageWidth));
    EXPECT_EQ(moved->toY + 1, static_cast<int>(after.v0 * TextureAtlas::kPageWidth));
    EXPECT_EQ(after.width, 100);
    EXPECT_EQ(after.opaque, before.opaque);
    // The large one is packed again (a new upload) when it is drawn again.
    atlas.UploadsDone();
    ASSERT_NE(atlas.SpriteRegion(*big), nullptr);
    EXPECT_EQ(atlas.PendingUploads().size(), 1u);
  }
}

TEST(RenderFrameTest, TallPicturesGetTexturesOfTheirOwnAndGiveThemBackWhenNoLongerDrawn) {
  // Taller than the renderer's limit: a page of its own, uploaded whole at
  // (0, 0) with its edge pixels, its region in units of that texture, no
  // atlas rows taken. Not drawn for a while, its page is handed back for the
  // renderer to drop, and drawn again it is staged again. At the limit, or
  // without a limit, it is packed like any other picture.
  using engine::TextureAtlas;
  struct Case {
    const char* name;
    int ownRows;  // 0: the renderer has no own textures
    int height;
    bool own;
  };
  const Case cases[] = {{"taller than the limit", 384, 500, true},
                        {"at the limit", 384, 384, false},
                        {"no limit", 0, 500, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureAtlas atlas;
    atlas.SetPageRowLimit(TextureAtlas::kRowCap);
    atlas.SetOwnTextureRows(c.ownRows);
    const auto tall = engine::Sprite::Solid("tall", 300, c.height, engine::Color::Red());
    const auto small = engine::Sprite::Solid("small", 20, 20, engine::Color::Blue());
    atlas.UploadsDone();
    const int rowsBefore = atlas.TallestPageRows();
    const engine::AtlasRegion* r = atlas.SpriteRegion(*tall);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(TextureAtlas::IsOwnPage(r->page), c.own);
    EXPECT_EQ(atlas.OwnTextureCount(), c.own ? 1 : 0);
    if (!c.own) {
      EXPECT_GT(atlas.TallestPageRows(), c.height);
      continue;
    }
    const int page = r->page;
    EXPECT_EQ(atlas.TallestPageRows(), rowsBefore);
    EXPECT_FLOAT_EQ(r->u0, 1.0f / 302.0f);
    EXPECT_FLOAT_EQ(r->u1, 301.0f / 302.0f);
    EXPECT_FLOAT_EQ(r->v0, 1.0f / 502.0f);
    EXPECT_FLOAT_EQ(r->v1, 501.0f / 502.0f);
    EXPECT_TRUE(r->opaque);
    ASSERT_EQ(atlas.PendingUploads().size(), 1u);
    const TextureAtlas::Upload up = atlas.PendingUploads()[0];
    EXPECT_EQ(up.page, page);
    EXPECT_EQ(up.x, 0);
    EXPECT_EQ(up.y, 0);
    EXPECT_EQ(up.width, 302);
    EXPECT_EQ(up.height, 502);
    atlas.UploadsDone();
    // Drawn every frame it is kept; then left undrawn it is handed back.
    std::vector<int> released;
    for (uint64_t frame = 0; frame < 2 * (TextureAtlas::kIdleFrames + TextureAtlas::kCompactCheckFrames); ++frame) {
      atlas.BeginFrame();
      ASSERT_NE(atlas.SpriteRegion(*small), nullptr);
      if (frame < TextureAtlas::kIdleFrames) {
        ASSERT_EQ(atlas.SpriteRegion(*tall)->page, page);
      }
      released.insert(released.end(), atlas.ReleasedOwnPages().begin(), atlas.ReleasedOwnPages().end());
      atlas.OwnPagesReleased();
      atlas.UploadsDone();
    }
    EXPECT_EQ(released, std::vector<int>{page});
    EXPECT_EQ(atlas.OwnTextureCount(), 0);
    ASSERT_NE(atlas.SpriteRegion(*tall), nullptr);
    EXPECT_EQ(atlas.OwnTextureCount(), 1);
    EXPECT_EQ(atlas.PendingUploads().size(), 1u);
  }
}

TEST(RenderFrameTest, TallPicturesBeyondTheOwnPagesArePackedInstead) {
  using engine::TextureAtlas;
  TextureAtlas atlas;
  atlas.SetPageRowLimit(TextureAtlas::kRowCap);
  atlas.SetOwnTextureRows(384);
  auto tall = engine::Sprite::Solid("tall", 2, 400, engine::Color::Green());
  for (int i = 0; i < TextureAtlas::kOwnPages; ++i) {
    tall->id = engine::Sprite::NextId();
    const engine::AtlasRegion* r = atlas.SpriteRegion(*tall);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->page, TextureAtlas::kFirstOwnPage + i);
  }
  tall->id = engine::Sprite::NextId();
  const engine::AtlasRegion* r = atlas.SpriteRegion(*tall);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->page, 0);
}

TEST(RenderFrameTest, MixedPicturesInAnyOrderArePackedCloseWithoutOverlapping) {
  // Wide, tall and small pictures arriving in a scrambled order, as a level's
  // art does on its first frame: none overlaps another, and the rows taken
  // stay near what their area needs, where pictures closing rows beside
  // taller ones took nearly twice that.
  using engine::TextureAtlas;
  TextureAtlas atlas;
  atlas.SetPageRowLimit(TextureAtlas::kRowCap);
  const int sizes[][2] = {{20, 24}, {1080, 230}, {96, 96}, {607, 238}, {14, 18}, {760, 120}, {400, 150},
                          {52, 52}, {506, 152}, {320, 90}, {12, 10}, {607, 76},  {120, 140}, {180, 180},
                          {9, 12},  {506, 91},  {82, 151}, {64, 64},  {119, 155}, {420, 150}, {30, 40}};
  engine::Random random(7);
  std::vector<engine::AtlasRegion> placed;
  size_t area = 0;
  for (int round = 0; round < 6; ++round)
    for (const auto& size : sizes) {
      const int w = size[0] + random.Range(0, 5), h = size[1] + random.Range(0, 5);
      auto picture = engine::Sprite::Solid("piece", w, h, engine::Color::White());
      const engine::AtlasRegion* r = atlas.SpriteRegion(*picture);
      ASSERT_NE(r, nullptr);
      placed.push_back(*r);
      area += static_cast<size_t>(w + 2) * static_cast<size_t>(h + 2);
    }
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = 0; j < i; ++j) {
      const engine::AtlasRegion& a = placed[i];
      const engine::AtlasRegion& b = placed[j];
      const bool apart = a.page != b.page || a.u1 <= b.u0 || b.u1 <= a.u0 || a.v1 <= b.v0 || b.v1 <= a.v0;
      ASSERT_TRUE(apart) << i << " over " << j;
    }
  const double needed = static_cast<double>(area) / TextureAtlas::kPageWidth;
  EXPECT_LT(atlas.TallestPageRows(), 1.3 * needed) << "area needs " << needed << " rows";
}

TEST(RenderFrameTest, TheLargestBlockOfOpaquePixelsIsFound) {
  // Pictures drawn as strings, a row each, '#' opaque, '+' part-covered, '.' clear.
  struct Case {
    const char* name;
    std::vector<const char*> rows;
    engine::AtlasRegion::PixelBox box;
  };
  const Case cases[] = {
      {"opaque all over", {"###", "###"}, {0, 0, 3, 2}},
      {"a part-covered last row", {"####", "####", "####", "++++"}, {0, 0, 4, 3}},
      {"a silhouette over its sky", {"..#...", ".###.#", "######", "######"}, {0, 2, 6, 4}},
      {"a tall block beats a wide one", {"##....", "##....", "##....", "#####."}, {0, 0, 2, 4}},
      {"a hole keeps to one side", {"#####", "##.##", "#####", "#####"}, {0, 2, 5, 4}},
      {"the rows under it are opaque only in part", {"####", "####", "#..#"}, {0, 0, 4, 2}},
      {"nothing opaque", {"+.", ".+"}, {0, 0, 0, 0}},
  };
  std::vector<int> runs, stack;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = static_cast<int>(std::strlen(c.rows[0])), height = static_cast<int>(c.rows.size());
    std::vector<uint32_t> pixels;
    for (const char* row : c.rows)
      for (const char* p = row; *p; ++p) pixels.push_back(*p == '#' ? 0xff336699u : *p == '+' ? 0x80336699u : 0u);
    const engine::AtlasRegion::PixelBox box = engine::LargestOpaqueBox(width, height, pixels.data(), runs, stack);
    EXPECT_EQ(box.Empty(), c.box.Empty());
    if (!c.box.Empty()) {
      EXPECT_EQ(std::vector<int>({box.x0, box.y0, box.x1, box.y1}),
                std::vector<int>({c.box.x0, c.box.y0, c.box.x1, c.box.y1}));
    }
  }
}

TEST(RenderFrameTest, APictureOpaqueInPartsDrawsOnlyItsOpaqueBlockInTheOpaquePass) {
  // 100 x 100 pixels: a faint top over rows 40 or 60, the ten columns on the
  // left and the last row not opaque either (faint rather than clear, so that
  // no block is left out for showing nothing). The opaque pass takes a
  // block inside the opaque pixels, a texel clear of those that are not, on
  // the right side of the picture however it is turned; the world quads draw
  // the rest, and the blocks together are the whole picture once over.
  using Kind = engine::DrawCommand::Kind;
  for (const bool flipX : {false, true}) {
    SCOPED_TRACE(flipX ? "turned over" : "as it is");
    engine::Engine e(1);
    auto& o = e.CreateObject("Hill");
    auto& r = *o.AddComponent<engine::SpriteRenderer>(engine::Sprite::FromFunction(
        "hill", 100, 100, [](float x, float y) {
          const float top = x < 0.5f ? 0.4f : 0.6f;
          return engine::Color(0.3f, 0.6f, 0.2f, y < top || x < 0.1f ? 0.05f : y > 0.99f ? 0.5f : 1.0f);
        }));
    r.flipX = flipX;
    e.RunFrames(1);
    Builder b;
    b.builder.Build(e, 1600, 1600, b.frame);
    ASSERT_EQ(CommandsOf(b.frame, Kind::OpaqueQuads), 6u);
    const engine::AtlasRegion& region = *b.atlas.SpriteRegion(*r.sprite);
    ASSERT_EQ(std::vector<int>({region.opaqueBox.x0, region.opaqueBox.y0, region.opaqueBox.x1, region.opaqueBox.y1}),
              std::vector<int>({10, 60, 100, 99}));
    float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
    for (const auto& c : b.frame.commands) {
      if (c.kind != Kind::OpaqueQuads) continue;
      for (uint32_t k = c.first; k < c.first + c.count; ++k) {
        const engine::QuadVertex& v = b.frame.quadVertices[k];
        u0 = std::min(u0, v.uv.x);
        u1 = std::max(u1, v.uv.x);
        v0 = std::min(v0, v.uv.y);
        v1 = std::max(v1, v.uv.y);
      }
    }
    // In the picture's texels: a texel inside columns 10 .. 100 and rows 60 .. 99.
    const float texel = (region.v1 - region.v0) / 100.0f;
    EXPECT_GE((u0 - region.u0) / texel, 11.0f);
    EXPECT_LE((u1 - region.u0) / texel, 100.0f);
    EXPECT_GE((v0 - region.v0) / texel, 61.0f);
    EXPECT_LE((v1 - region.v0) / texel, 98.0f);
    EXPECT_GT((u1 - u0) / texel, 80.0f) << "most of the opaque columns";
    EXPECT_GT((v1 - v0) / texel, 30.0f) << "most of the opaque rows";
    EXPECT_EQ(DoubleAreaOf(b.frame, Kind::OpaqueQuads) + DoubleAreaOf(b.frame, Kind::WorldQuads), 2 * 255 * 255);
  }
}

TEST(RenderFrameTest, TheBlocksOfAPictureThatShowNothingAreFound) {
  // 64 x 64 texels: blocks of 8, looked at a texel beyond (filtering) and one
  // more (a turned-over picture's rounding) on each side. Bits count rows up
  // from the bottom, columns from the left.
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> shown;  // texels not wholly see-through, from the top-left
    std::vector<int> seen;                   // row * 8 + column
  };
  const Case cases[] = {
      {"nothing shows", {}, {}},
      {"one texel in a block's middle", {{20, 4}}, {7 * 8 + 2}},
      {"one texel a texel from a block's side shows in both", {{17, 60}}, {0 * 8 + 1, 0 * 8 + 2}},
      {"two apart", {{0, 0}, {63, 36}}, {7 * 8 + 0, 3 * 8 + 7}},
  };
  std::vector<int> scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> pixels(64 * 64, 0x00ffffffu);  // white, wholly see-through
    for (const auto& [x, y] : c.shown) pixels[static_cast<size_t>(y * 64 + x)] = 0x01336699u;
    uint64_t expected = 0;
    for (const int bit : c.seen) expected |= 1ull << bit;
    EXPECT_EQ(engine::SeenCells(64, 64, pixels.data(), scratch), expected);
  }
  std::vector<uint32_t> opaque(10 * 30, 0xff336699u);
  EXPECT_EQ(engine::SeenCells(10, 30, opaque.data(), scratch), ~0ull);
}

TEST(RenderFrameTest, APictureSeeThroughInPlacesDrawsOnlyWhatShowsWithoutSeams) {
  // A blade across a clear picture, and a hill whose opaque inside goes to
  // the opaque pass: the triangles cover every texel that shows exactly once,
  // leave out most of the clear ones, and where blocks meet (rows of blocks,
  // an inside and the bands around it) no triangle's corner lies inside
  // another's side (a seam there may miss a pixel). Turned over, the same from
  // the other side.
  using Kind = engine::DrawCommand::Kind;
  struct Case {
    const char* name;
    std::function<engine::Color(float, float)> shade;
    bool flipX;
    bool inside;  // drawn in part in the opaque pass
  };
  const auto blade = [](float x, float y) {
    const float across = std::abs(x - y);
    return engine::Color(0.8f, 0.8f, 0.9f, across < 0.08f || (y > 0.8f && x < 0.35f) ? 0.9f : 0.0f);
  };
  const auto hill = [](float x, float y) {
    const float top = 0.3f + 0.15f * std::sin(x * 9.0f);
    return engine::Color(0.3f, 0.6f, 0.2f, y < top || x < 0.1f ? 0.0f : 1.0f);
  };
  const Case cases[] = {
      {"a blade", blade, false, false},
      {"a blade turned over", blade, true, false},
      {"a hill", hill, false, true},
      {"a hill turned over", hill, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool flipX = c.flipX;
    engine::Engine e(1);
    auto& o = e.CreateObject("Blade");
    auto& r = *o.AddComponent<engine::SpriteRenderer>(engine::Sprite::FromFunction("blade", 64, 64, c.shade));
    r.flipX = flipX;
    o.transform().SetLocalScale({3, 3, 1});
    e.RunFrames(1);
    Builder b;
    b.builder.Build(e, 1600, 1600, b.frame);
    EXPECT_EQ(CommandsOf(b.frame, Kind::OpaqueQuads) > 0, c.inside);
    const std::vector<uint32_t>& pixels = r.sprite->Pixels();
    struct Corner {
      int s, t;
    };
    std::vector<std::array<Corner, 3>> triangles;
    for (const auto& c : b.frame.commands) {
      if (c.kind != Kind::WorldQuads && c.kind != Kind::OpaqueQuads) continue;
      for (uint32_t i = c.first; i < c.first + c.count; i += 3) {
        std::array<Corner, 3> t;
        for (int k = 0; k < 3; ++k) t[k] = {b.frame.quadVertices[i + k].edge[0], b.frame.quadVertices[i + k].edge[1]};
        triangles.push_back(t);
      }
    }
    ASSERT_GT(triangles.size(), 2u);
    const auto cross = [](Corner o, Corner a, Corner p) {
      return static_cast<int64_t>(a.s - o.s) * (p.t - o.t) - static_cast<int64_t>(a.t - o.t) * (p.s - o.s);
    };
    // Points of the quad in 255ths, halves included; how many triangles hold each.
    const auto holding = [&](double s, double t) {
      int count = 0;
      for (const auto& tri : triangles) {
        double side[3];
        for (int k = 0; k < 3; ++k) {
          const Corner a = tri[k], c = tri[(k + 1) % 3];
          side[k] = (c.s - a.s) * (t - a.t) - (c.t - a.t) * (s - a.s);
        }
        if ((side[0] >= 0 && side[1] >= 0 && side[2] >= 0) || (side[0] <= 0 && side[1] <= 0 && side[2] <= 0)) ++count;
      }
      return count;
    };
    int shown = 0, clearLeftOut = 0, clear = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        // The texel's middle on the quad, across from the quad's left and up from its bottom.
        const double s = ((flipX ? 63 - x : x) + 0.5) / 64.0 * 255.0, t = (63 - y + 0.5) / 64.0 * 255.0;
        const int count = holding(s + 0.2371, t + 0.1173);  // off the seams, which two triangles share
        EXPECT_LE(count, 1) << x << "," << y;
        if (pixels[static_cast<size_t>(y * 64 + x)] >> 24) {
          ++shown;
          EXPECT_EQ(count, 1) << x << "," << y;
        } else {
          ++clear;
          clearLeftOut += count == 0;
        }
      }
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(clearLeftOut, clear / 3);
    for (const auto& tri : triangles)
      for (const auto& other : triangles)
        for (int k = 0; k < 3; ++k) {
          const Corner a = other[k], c = other[(k + 1) % 3];
          for (const Corner p : tri) {
            const bool onLine = cross(a, c, p) == 0;
            const bool between = (p.s - a.s) * (p.s - c.s) + (p.t - a.t) * (p.t - c.t) < 0;
            EXPECT_FALSE(onLine && between) << "corner " << p.s << "," << p.t << " inside a side from " << a.s << ","
                                            << a.t << " to " << c.s << "," << c.t;
          }
        }
  }
}


TEST(RenderFrameTest, PicturesAtOneDistanceAreDrawnAStepApartInTheirOrderSeenOrthographically) {
  // Three opaque pictures at one distance, each over the last: seen
  // orthographically, each is drawn a little nearer than the one before, so
  // all three insides go to the opaque pass and nothing moves on the screen;
  // through a perspective camera they stay where they are, and blended. A
  // picture where the meshes are keeps its depth.
  using Kind = engine::DrawCommand::Kind;
  for (const bool orthographic : {true, false}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    engine::Engine e(1);
    render_test::AddCamera(e, orthographic);
    for (int i = 0; i < 3; ++i) AddPicture(e, {0.3f * static_cast<float>(i), 0.2f * static_cast<float>(i), 0}, 1.0f, i);
    AddPicture(e, {-1.5f, -1.5f, 0}, 1.0f, 3, 50);
    auto& mesh = e.CreateObject("Mesh");
    mesh.transform().SetPosition({-1.5f, -1.5f, 1.0f});
    mesh.AddComponent<engine::MeshRenderer>(engine::Mesh::Box({0.2f, 0.2f, 0.2f}),
                                            std::make_shared<engine::Material>(engine::Color(0.5f, 0.5f, 0.5f, 1.0f)));
    e.RunFrames(1);
    Builder b;
    b.builder.Build(e, 800, 800, b.frame);
    // The three, where the order lets them, and (large enough only orthographically) the one over the mesh.
    ASSERT_EQ(CommandsOf(b.frame, Kind::OpaqueQuads), orthographic ? 24u : 0u);
    // Depth of each picture's first drawn corner, by where it is on the screen.
    std::vector<float> depth(3, 0.0f);
    float overMeshDepth = 1e9f;
    for (const auto& c : b.frame.commands) {
      if (c.kind != Kind::OpaqueQuads && c.kind != Kind::WorldQuads) continue;
      for (uint32_t i = c.first; i < c.first + c.count; ++i) {
        const engine::Vector3& p = b.frame.quadVertices[i].position;
        if (p.x < -1.0f) {
          overMeshDepth = p.z;
          continue;
        }
        // The corners of picture k lie at 0.3 k +- 0.5 across: the leftmost is the k with -0.5.
        for (int k = 0; k < 3; ++k)
          if (std::abs(p.x - (0.3f * static_cast<float>(k) - 0.5f)) < 1e-4f) depth[static_cast<size_t>(k)] = p.z;
      }
    }
    EXPECT_EQ(overMeshDepth, 0.0f);
    if (orthographic) {
      EXPECT_LT(depth[1], depth[0]);
      EXPECT_LT(depth[2], depth[1]);
      EXPECT_LT(depth[0] - depth[2], 0.01f) << "a hair, not a step of the scenery's";
    } else {
      EXPECT_EQ(depth, std::vector<float>(3, 0.0f));
    }
  }
}
