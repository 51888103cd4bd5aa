// What the GL renderer draws offscreen: depth between meshes, order between
// sprites, the hit flash, see-through meshes, text at its element's scale,
// rotated elements, and the game-sized scene against its reference picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "demo/board_scene.hpp"
#include "demo/demo_scene.hpp"
#include "engine/camera.hpp"
#include "engine/gl_renderer.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "render/render_support.hpp"

namespace {

using engine::Color;
using engine::Vector3;
using render_test::AddCamera;
using render_test::OffscreenEngine;

// Which of red, green and blue is strongest, or 'w' for near white, '-' for dark.
char Dominant(const Color& c) {
  if (c.r > 0.85f && c.g > 0.85f && c.b > 0.85f) return 'w';
  const float top = std::max({c.r, c.g, c.b});
  if (top < 0.3f) return '-';
  return top == c.r ? 'r' : top == c.g ? 'g' : 'b';
}

// The largest difference between two packed pixels over their first
// `channels` channels, red first.
int LargestChannelDifference(uint32_t a, uint32_t b, int channels = 3) {
  int most = 0;
  for (int k = 0; k < channels; ++k)
    most = std::max(most, std::abs(static_cast<int>((a >> (8 * k)) & 0xffu) - static_cast<int>((b >> (8 * k)) & 0xffu)));
  return most;
}

engine::SceneObject& AddSprite(engine::Engine& e, Vector3 at, Color color, int order) {
  auto& o = e.CreateObject("Sprite");
  o.transform().SetPosition(at);
  auto& r = *o.AddComponent<engine::SpriteRenderer>(engine::Sprite::Solid("block", 100, 100, color));
  r.sortingOrder = order;
  return o;
}

TEST(GlRenderTest, CrossingMeshesShowTheNearerSurfaceOnEachSide) {
  // Two thin plates crossing at the middle: on each side the nearer one shows,
  // under either projection.
  for (const bool orthographic : {false, true}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    OffscreenEngine o(200, 200);
    ASSERT_TRUE(o.started);
    AddCamera(o.engine, orthographic);
    const auto plate = engine::Mesh::Box({6, 6, 0.02f});
    struct Plate {
      float yaw;
      Color color;
    };
    const Plate plates[] = {{30, Color::Red()}, {-30, Color::Blue()}};
    Vector3 normals[2];
    for (int i = 0; i < 2; ++i) {
      auto& p = o.engine.CreateObject("Plate");
      p.transform().SetRotation(engine::math::Euler(0, plates[i].yaw, 0));
      p.AddComponent<engine::MeshRenderer>(plate, std::make_shared<engine::Material>(plates[i].color));
      normals[i] = p.transform().Forward();
    }
    auto shot = o.Shot("crossing");
    ASSERT_TRUE(shot);
    // At x, the plate through the origin with normal n lies at depth z = -n.x * x / n.z.
    auto nearer = [&](float x) {
      const float z0 = -normals[0].x * x / normals[0].z, z1 = -normals[1].x * x / normals[1].z;
      return z0 < z1 ? 'r' : 'b';
    };
    auto* cam = engine::CameraRegistry::Of(o.engine).Main();
    for (const float x : {-0.5f, 0.5f}) {
      const Vector3 s = cam->WorldToScreenPoint({x, 0, 0});
      EXPECT_EQ(Dominant(shot->PixelAt(static_cast<int>(s.x), static_cast<int>(s.y))), nearer(x)) << x;
    }
    EXPECT_NE(nearer(-0.5f), nearer(0.5f));
  }
}

TEST(GlRenderTest, SolidsShowTheirOutsideEvenMirroredAndOpenMeshesShowBothSides) {
  // Each case: a blue mesh in front of a red backdrop, a solid one around a
  // smaller green box; where it stands its own colour must show: neither the
  // backdrop through a missing face nor the box through a culled outside.
  struct Case {
    const char* name;
    std::shared_ptr<const engine::Mesh> mesh;
    Vector3 scale;
    float yaw;
  };
  const Case cases[] = {
      {"box", engine::Mesh::Box({1, 1, 1}), {1, 1, 1}, 0},
      {"box mirrored in x", engine::Mesh::Box({1, 1, 1}), {-1, 1, 1}, 0},
      {"box mirrored in y and z", engine::Mesh::Box({1, 1, 1}), {1, -1, -1}, 0},
      {"box mirrored in z, turned", engine::Mesh::Box({1, 1, 1}), {1, 1, -1}, 30},
      {"quad from its front", engine::Mesh::Quad(1, 1), {1, 1, 1}, 0},
      {"quad from behind", engine::Mesh::Quad(1, 1), {1, 1, 1}, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OffscreenEngine o(120, 120);
    ASSERT_TRUE(o.started);
    AddCamera(o.engine);
    auto& backdrop = o.engine.CreateObject("Backdrop");
    backdrop.transform().SetPosition({0, 0, 3});
    backdrop.AddComponent<engine::MeshRenderer>(engine::Mesh::Box({20, 20, 0.1f}),
                                                std::make_shared<engine::Material>(Color::Red()));
    auto& shape = o.engine.CreateObject("Shape");
    shape.transform().SetLocalScale(c.scale);
    shape.transform().SetRotation(engine::math::Euler(0, c.yaw, 0));
    shape.AddComponent<engine::MeshRenderer>(c.mesh, std::make_shared<engine::Material>(Color::Blue()));
    if (c.mesh->closed)
      o.engine.CreateObject("Inside").AddComponent<engine::MeshRenderer>(
          engine::Mesh::Box({0.2f, 0.2f, 0.2f}), std::make_shared<engine::Material>(Color::Green()));
    auto shot = o.Shot("sides");
    ASSERT_TRUE(shot);
    EXPECT_EQ(Dominant(shot->PixelAt(60, 60)), 'b');
  }
}

TEST(GlRenderTest, AMeshWithABadIndexLosesThatTriangleOnly) {
  // Two triangles side by side; the first names a corner that does not exist.
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->positions = {{-2, -1, 0}, {-2, 1, 0}, {-0.2f, 0, 0}, {0.2f, -1, 0}, {0.2f, 1, 0}, {2, 0, 0}};
  mesh->normals.assign(6, {0, 0, -1});
  mesh->indices = {0, 1, 99, 3, 4, 5};
  OffscreenEngine o(200, 200);
  ASSERT_TRUE(o.started);
  AddCamera(o.engine);
  o.engine.CreateObject("Mesh").AddComponent<engine::MeshRenderer>(
      mesh, std::make_shared<engine::Material>(Color::Green()));
  auto shot = o.Shot("bad index");
  ASSERT_TRUE(shot);
  auto* cam = engine::CameraRegistry::Of(o.engine).Main();
  auto at = [&](Vector3 world) {
    const Vector3 s = cam->WorldToScreenPoint(world);
    return Dominant(shot->PixelAt(static_cast<int>(s.x), static_cast<int>(s.y)));
  };
  EXPECT_EQ(at({0.8f, 0, 0}), 'g');    // the sound triangle, drawn
  EXPECT_EQ(at({-1.5f, 0, 0}), '-');   // the damaged one, left out
}

TEST(GlRenderTest, SpritesDrawByTheirOrderAndHideBehindSolidMeshes) {
  OffscreenEngine o(200, 200);
  ASSERT_TRUE(o.started);
  auto& camera = AddCamera(o.engine);
  // Tilted, so depth and order disagree: the higher order stands farther off.
  camera.transform().SetPosition({0, -6, -8});
  camera.transform().SetRotation(engine::math::Euler(-36.87f, 0, 0));
  AddSprite(o.engine, {0, 0, 0}, Color::Blue(), 0);
  AddSprite(o.engine, {0.3f, 0.3f, 0.6f}, Color::Red(), 1);  // the weapon over the body
  // A solid box in front of a sprite of the highest order still hides it.
  auto& wall = o.engine.CreateObject("Wall");
  wall.transform().SetPosition({-1.8f, 0, -1});
  wall.AddComponent<engine::MeshRenderer>(engine::Mesh::Box({0.8f, 3, 0.1f}),
                                          std::make_shared<engine::Material>(Color::Green()));
  AddSprite(o.engine, {-1.8f, 0, 0}, Color::Red(), 50);
  auto shot = o.Shot("order");
  ASSERT_TRUE(shot);
  auto* cam = engine::CameraRegistry::Of(o.engine).Main();
  auto at = [&](Vector3 world) {
    const Vector3 s = cam->WorldToScreenPoint(world);
    return shot->PixelAt(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  EXPECT_EQ(Dominant(at({0.15f, 0.15f, 0.3f})), 'r');  // where the two overlap
  EXPECT_EQ(Dominant(at({-0.4f, -0.4f, 0})), 'b');     // the body alone
  EXPECT_EQ(Dominant(at({-1.8f, 0, -1})), 'g');        // the wall over the sprite behind it
}

TEST(GlRenderTest, PicturesStayTrueWhileTheAtlasTextureGrowsPastAPagesHeight) {
  // Wide two-toned pictures arriving one a frame, one to an atlas shelf (low
  // enough to be packed, not given textures of their own): the atlas texture
  // grows (copying what it holds) as rows fill, the later ones land below the
  // first 2048 rows, and every picture still shows its own two halves. Where
  // textures are only 2048 pixels tall the sixth picture opens a second page:
  // the one-page texture becomes an array of pages, drawn by other programs.
  for (const int largestTexture : {0, 2048}) {
    SCOPED_TRACE(largestTexture);
    OffscreenEngine o(400, 400, largestTexture);
    ASSERT_TRUE(o.started);
    AddCamera(o.engine, true);  // 4 x 4 units across the frame
    struct Look {
      Color top, bottom;
      char topName, bottomName;
      Vector3 at;
    };
    const Look looks[] = {{Color::Red(), Color::Green(), 'r', 'g', {-0.8f, 1.2f, 0}},
                          {Color::Green(), Color::Blue(), 'g', 'b', {0.8f, 1.2f, 0}},
                          {Color::Blue(), Color::Red(), 'b', 'r', {-0.8f, 0.4f, 0}},
                          {Color::Red(), Color::Blue(), 'r', 'b', {0.8f, 0.4f, 0}},
                          {Color::Green(), Color::Red(), 'g', 'r', {-0.8f, -0.4f, 0}},
                          {Color::Blue(), Color::Green(), 'b', 'g', {0.8f, -0.4f, 0}}};
    std::shared_ptr<engine::Sprite> shot;
    for (const Look& look : looks) {
      // 2000 x 380 pixels, drawn 1.2 units across.
      auto picture = engine::Sprite::FromFunction("halves", 2000, 380, [&](float, float y) {
        return y < 0.5f ? look.top : look.bottom;
      });
      picture->pixelsPerUnit = 2000.0f / 1.2f;
      auto& o2 = o.engine.CreateObject("Picture");
      o2.transform().SetPosition(look.at);
      o2.AddComponent<engine::SpriteRenderer>(picture);
      shot = o.Shot("atlas_growth");
      ASSERT_TRUE(shot);
    }
    auto* cam = engine::CameraRegistry::Of(o.engine).Main();
    auto at = [&](Vector3 world) {
      const Vector3 p = cam->WorldToScreenPoint(world);
      return shot->PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    for (const Look& look : looks) {
      SCOPED_TRACE(look.at.y);
      EXPECT_EQ(Dominant(at(look.at + Vector3{0, 0.07f, 0})), look.topName);
      EXPECT_EQ(Dominant(at(look.at + Vector3{0, -0.07f, 0})), look.bottomName);
    }
  }
}

TEST(GlRenderTest, PicturesStayTrueWhenTheAtlasPacksWhatIsStillDrawnAgain) {
  // A large picture shown, then hidden long enough for the atlas to let it go
  // and move the small one still drawn: the small one shows its halves where
  // it was, and the large one, drawn again, is packed and shown again.
  OffscreenEngine o(200, 200);
  ASSERT_TRUE(o.started);
  AddCamera(o.engine, true);
  const auto halves = [](Color top, Color bottom, int size, float across) {
    auto picture = engine::Sprite::FromFunction("halves", size, size, [=](float, float y) {
      return y < 0.5f ? top : bottom;
    });
    picture->pixelsPerUnit = static_cast<float>(size) / across;
    return picture;
  };
  // Large but low, so packed rather than given a texture of its own.
  auto& large = o.engine.CreateObject("Large");
  large.transform().SetPosition({-1, 0, 0});
  large.AddComponent<engine::SpriteRenderer>(halves(Color::Red(), Color::Green(), 380, 1.0f));
  auto& wide = o.engine.CreateObject("Wide");
  wide.transform().SetPosition({-1, 1.5f, 0});
  auto wideStrip = engine::Sprite::Solid("strip", 2000, 380, Color::Green());
  wideStrip->pixelsPerUnit = 2000.0f;
  wide.AddComponent<engine::SpriteRenderer>(wideStrip);
  auto& small = o.engine.CreateObject("Small");
  small.transform().SetPosition({1, 0, 0});
  small.AddComponent<engine::SpriteRenderer>(halves(Color::Blue(), Color::Red(), 64, 1.0f));
  auto* cam = engine::CameraRegistry::Of(o.engine).Main();
  auto expect = [&](const engine::Sprite& shot, Vector3 world, char dominant) {
    const Vector3 p = cam->WorldToScreenPoint(world);
    EXPECT_EQ(Dominant(shot.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y))), dominant) << world.x << "," << world.y;
  };
  auto shot = o.Shot("atlas_packing");
  ASSERT_TRUE(shot);
  expect(*shot, {-1, 0.25f, 0}, 'r');
  large.SetActive(false);
  wide.SetActive(false);
  o.engine.RunFrames(static_cast<int>(engine::TextureAtlas::kIdleFrames + 2 * engine::TextureAtlas::kCompactCheckFrames));
  shot = o.Shot("atlas_packing");
  ASSERT_TRUE(shot);
  expect(*shot, {-1, 0.25f, 0}, '-');
  expect(*shot, {1, 0.25f, 0}, 'b');
  expect(*shot, {1, -0.25f, 0}, 'r');
  large.SetActive(true);
  shot = o.Shot("atlas_packing");
  ASSERT_TRUE(shot);
  expect(*shot, {-1, 0.25f, 0}, 'r');
  expect(*shot, {-1, -0.25f, 0}, 'g');
  expect(*shot, {1, 0.25f, 0}, 'b');
  expect(*shot, {1, -0.25f, 0}, 'r');
}

TEST(GlRenderTest, TallPicturesDrawFromTheirOwnTexturesInTheirPlaceInTheOrder) {
  // A tall two-toned picture (a texture of its own) between two packed ones
  // that overlap it: each shows where the order puts it. Hidden long enough,
  // its texture goes; another tall picture, which takes its page, shows its
  // own colours, not the old ones. Where textures are only 2048 pixels tall,
  // strips packed above fill two atlas pages, so that the atlas is an array
  // and the own textures are drawn by other programs.
  for (const int largestTexture : {0, 2048}) {
    SCOPED_TRACE(largestTexture);
    OffscreenEngine o(200, 200, largestTexture);
    ASSERT_TRUE(o.started);
    AddCamera(o.engine, true);  // 4 x 4 units
    const auto tallHalves = [](Color top, Color bottom) {
      auto picture = engine::Sprite::FromFunction("tall", 300, 600, [=](float, float y) {
        return y < 0.5f ? top : bottom;
      });
      picture->pixelsPerUnit = 300.0f;  // 1 x 2 units
      return picture;
    };
    for (int i = 0; largestTexture > 0 && i < 6; ++i) {
      auto strip = engine::Sprite::Solid("strip", 2000, 380, Color::Red());
      strip->pixelsPerUnit = 4000.0f;
      auto& holder = o.engine.CreateObject("Strip");
      holder.transform().SetPosition({-1.5f + 0.6f * static_cast<float>(i), 1.8f, 0});
      holder.AddComponent<engine::SpriteRenderer>(strip);
    }
    AddSprite(o.engine, {-0.5f, 0.5f, 0}, Color::Blue(), 0);  // under the tall one
    auto& tall = o.engine.CreateObject("Tall");
    tall.AddComponent<engine::SpriteRenderer>(tallHalves(Color::Red(), Color::Green()))->sortingOrder = 1;
    AddSprite(o.engine, {0.5f, -0.5f, 0}, Color::Blue(), 2);  // over it
    auto* cam = engine::CameraRegistry::Of(o.engine).Main();
    auto expect = [&](const engine::Sprite& shot, Vector3 world, char dominant) {
      const Vector3 p = cam->WorldToScreenPoint(world);
      EXPECT_EQ(Dominant(shot.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y))), dominant)
          << world.x << "," << world.y;
    };
    auto shot = o.Shot("own_textures");
    ASSERT_TRUE(shot);
    expect(*shot, {-0.25f, 0.5f, 0}, 'r');   // the tall one over the first block
    expect(*shot, {-0.75f, 0.5f, 0}, 'b');   // the first block beside it
    expect(*shot, {-0.25f, -0.5f, 0}, 'g');  // its lower half
    expect(*shot, {0.25f, -0.5f, 0}, 'b');   // the last block over it
    tall.SetActive(false);
    o.engine.RunFrames(
        static_cast<int>(engine::TextureAtlas::kIdleFrames + 2 * engine::TextureAtlas::kCompactCheckFrames));
    shot = o.Shot("own_textures");
    ASSERT_TRUE(shot);
    expect(*shot, {-0.25f, 0.5f, 0}, 'b');
    auto& other = o.engine.CreateObject("Other");
    other.AddComponent<engine::SpriteRenderer>(tallHalves(Color::Green(), Color::Blue()))->sortingOrder = 1;
    shot = o.Shot("own_textures");
    ASSERT_TRUE(shot);
    expect(*shot, {-0.25f, 0.5f, 0}, 'g');
    expect(*shot, {-0.25f, -0.5f, 0}, 'b');
    expect(*shot, {-0.75f, 0.5f, 0}, 'b');
  }
}

TEST(GlRenderTest, AMeshFirstShownAfterFramesOfPicturesOnlyDrawsAsFromTheStart) {
  // The mesh and edge-filter programs are built when a frame first needs them
  // (a loading screen has pictures only): a scene whose box appears on its
  // fourth frame ends up drawn the same as one that had the box all along.
  auto build = [](render_test::OffscreenEngine& o, bool withBox) {
    auto& camera = AddCamera(o.engine);
    camera.transform().SetPosition({0, -6, -8});
    camera.transform().SetRotation(engine::math::Euler(-36.87f, 0, 0));
    AddSprite(o.engine, {0, 0, 0}, Color::Blue(), 0);
    auto& box = o.engine.CreateObject("Box");
    box.transform().SetPosition({-1.2f, 0, -1});
    box.transform().SetRotation(engine::math::Euler(20, 35, 10));
    box.AddComponent<engine::MeshRenderer>(engine::Mesh::Box({1.2f, 1.2f, 1.2f}),
                                           std::make_shared<engine::Material>(Color::Green()));
    box.SetActive(withBox);
    return &box;
  };
  OffscreenEngine late(200, 200), early(200, 200);
  ASSERT_TRUE(late.started && early.started);
  engine::SceneObject* box = build(late, false);
  build(early, true);
  late.engine.RunFrames(3);
  early.engine.RunFrames(3);
  box->SetActive(true);
  auto lateShot = late.Shot("box shown late"), earlyShot = early.Shot("box from the start");
  ASSERT_TRUE(lateShot && earlyShot);
  const Vector3 centre = engine::CameraRegistry::Of(early.engine).Main()->WorldToScreenPoint({-1.2f, 0, -1});
  EXPECT_EQ(Dominant(earlyShot->PixelAt(static_cast<int>(centre.x), static_cast<int>(centre.y))), 'g')
      << "the box is where it is looked for";
  int differing = 0;
  for (size_t i = 0; i < earlyShot->pixels.size(); ++i) differing += lateShot->pixels[i] != earlyShot->pixels[i];
  EXPECT_EQ(differing, 0);
}

TEST(GlRenderTest, AFlashingSpriteBehindAnotherStaysBehindIt) {
  OffscreenEngine o(200, 200);
  ASSERT_TRUE(o.started);
  AddCamera(o.engine);
  auto& back = AddSprite(o.engine, {-0.3f, 0, 0}, Color::Red(), 0);
  back.GetComponent<engine::SpriteRenderer>()->GetMaterial().SetFloat(engine::kHitEffectBlend, 1.0f);
  AddSprite(o.engine, {0.3f, 0, 0}, Color::Blue(), 1);
  auto& half = AddSprite(o.engine, {0, -1.4f, 0}, Color::Red(), 0);
  half.GetComponent<engine::SpriteRenderer>()->GetMaterial().SetFloat(engine::kHitEffectBlend, 0.5f);
  auto shot = o.Shot("flash");
  ASSERT_TRUE(shot);
  auto* cam = engine::CameraRegistry::Of(o.engine).Main();
  auto at = [&](Vector3 world) {
    const Vector3 s = cam->WorldToScreenPoint(world);
    return shot->PixelAt(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  EXPECT_EQ(Dominant(at({-0.6f, 0, 0})), 'w');  // the flashing one, where it shows
  EXPECT_EQ(Dominant(at({0, 0, 0})), 'b');      // the one in front keeps its colour
  // Half the blend: halfway from red to white.
  const Color h = at({0, -1.4f, 0});
  EXPECT_NEAR(h.r, 1.0f, 0.02f);
  EXPECT_NEAR(h.g, 0.5f, 0.03f);
  EXPECT_NEAR(h.b, 0.5f, 0.03f);
}

TEST(GlRenderTest, SeeThroughMeshesBlendFarToNearAndHideBehindSolidOnes) {
  OffscreenEngine o(200, 200);
  ASSERT_TRUE(o.started);
  AddCamera(o.engine);
  const auto quad = engine::Mesh::Box({1.4f, 1.4f, 0.01f});
  auto add = [&](Vector3 at, Color c) {
    auto& q = o.engine.CreateObject("Quad");
    q.transform().SetPosition(at);
    q.AddComponent<engine::MeshRenderer>(quad, std::make_shared<engine::Material>(c));
  };
  // Left: half-red in front of half-blue, listed the other way round.
  add({-1.0f, 0, -1}, {1, 0, 0, 0.5f});
  add({-1.0f, 0, 1}, {0, 0, 1, 0.5f});
  // Right: a see-through red behind a solid green.
  add({1.0f, 0, 0}, Color::Green());
  add({1.0f, 0, 1}, {1, 0, 0, 0.5f});
  auto shot = o.Shot("see-through");
  ASSERT_TRUE(shot);
  auto* cam = engine::CameraRegistry::Of(o.engine).Main();
  auto at = [&](Vector3 world) {
    const Vector3 s = cam->WorldToScreenPoint(world);
    return shot->PixelAt(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  const Color left = at({-1.0f, 0, -1});
  EXPECT_GT(left.r, left.b + 0.1f);  // the near one on top
  EXPECT_GT(left.b, 0.15f);          // the far one seen through it
  const Color right = at({1.0f, 0, 0});
  EXPECT_EQ(Dominant(right), 'g');
  EXPECT_LT(right.r, 0.1f);
}

// The box around the pixels brighter than the background.
struct Ink {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  int Width() const { return maxX - minX + 1; }
  int Height() const { return maxY - minY + 1; }
};
Ink InkOf(const engine::Sprite& shot) {
  Ink ink;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (shot.PixelAt(x, y).g > 0.5f) {
        ink.minX = std::min(ink.minX, x);
        ink.maxX = std::max(ink.maxX, x);
        ink.minY = std::min(ink.minY, y);
        ink.maxY = std::max(ink.maxY, y);
      }
  return ink;
}

TEST(GlRenderTest, TextTakesItsElementsScaleAndRotatedElementsDrawRotated) {
  OffscreenEngine o(540, 960);
  ASSERT_TRUE(o.started);
  auto& canvas = o.engine.CreateObject("Canvas");
  canvas.AddComponent<engine::RectTransform>();
  canvas.AddComponent<engine::Canvas>();
  auto& card = o.engine.CreateObject("Card", &canvas.transform());
  card.AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 300});
  card.AddComponent<engine::TextLabel>("MMMM", 160.0f);
  auto full = o.Shot("card-full");
  ASSERT_TRUE(full);
  card.transform().SetLocalScale({0.25f, 0.25f, 1});
  auto quarter = o.Shot("card-quarter");
  ASSERT_TRUE(quarter);
  const Ink a = InkOf(*full), b = InkOf(*quarter);
  ASSERT_GT(a.Width(), 100);
  EXPECT_NEAR(static_cast<double>(b.Width()) / a.Width(), 0.25, 0.04);
  EXPECT_NEAR(static_cast<double>(b.Height()) / a.Height(), 0.25, 0.06);

  // A square turned 45 degrees: its corner's box is empty, its tips are not.
  card.SetActive(false);
  auto& badge = o.engine.CreateObject("Badge", &canvas.transform());
  badge.AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
  badge.transform().SetLocalRotation(engine::math::Euler(0, 0, 45));
  badge.AddComponent<engine::Image>(nullptr, Color::Green());
  auto turned = o.Shot("badge");
  ASSERT_TRUE(turned);
  // 200 units at half scale: 100 pixels a side, tips 70 pixels from the centre.
  EXPECT_EQ(Dominant(turned->PixelAt(270, 480)), 'g');
  EXPECT_EQ(Dominant(turned->PixelAt(270, 480 - 65)), 'g');
  EXPECT_EQ(Dominant(turned->PixelAt(270 + 65, 480)), 'g');
  EXPECT_EQ(Dominant(turned->PixelAt(270 + 45, 480 - 45)), '-');
}

TEST(GlRenderTest, TheGameSizedSceneAndTheDemoMatchTheirReferences) {
  struct Case {
    const char* name;
    engine::SceneDefinition scene;
  };
  const Case cases[] = {{"board_scene", demo::BoardScene()}, {"demo_scene", demo::DemoScene()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OffscreenEngine o;
    ASSERT_TRUE(o.started);
    o.engine.SetBuildList({c.scene});
    o.engine.LoadSceneImmediately(0);
    o.engine.RunFrames(2);
    auto shot = o.Shot(c.name);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(render_test::MatchesReference(*shot, c.name));
  }
}

}  // namespace

TEST(GlRenderTest, CpuRasterisersAreToldFromTheirRendererName) {
  struct Case {
    const char* renderer;
    bool cpu;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"Google SwiftShader", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::GlRenderer::IsCpuRasteriser(c.renderer), c.cpu) << c.renderer;
}

TEST(GlRenderTest, WithoutMultisamplingATurnedPictureStillHasSoftEdges) {
  // Forced off and on: either way the edge of a turned square blends into the
  // background over up to a pixel rather than stepping.
  for (const engine::Multisampling setting : {engine::Multisampling::Off, engine::Multisampling::On}) {
    const bool on = setting == engine::Multisampling::On;
    SCOPED_TRACE(on ? "multisampled" : "single-sampled");
    setenv("GEARSIEGE_MULTISAMPLING", on ? "on" : "off", 1);
    OffscreenEngine o(160, 160);
    unsetenv("GEARSIEGE_MULTISAMPLING");
    ASSERT_TRUE(o.started);
    AddCamera(o.engine, true);
    auto& square = AddSprite(o.engine, {0, 0, 0}, Color::White(), 0);
    square.transform().SetRotation(engine::math::Euler(0, 0, 30));
    auto shot = o.Shot("turned");
    ASSERT_TRUE(shot);
    // The square's outline is about 160 pixels long: a stepped one has no
    // pixel between background and white, a smooth one has many along it.
    int between = 0;
    for (int y = 0; y < shot->height; ++y)
      for (int x = 0; x < shot->width; ++x) {
        const float r = shot->PixelAt(x, y).r;
        if (r > 0.2f && r < 0.95f) ++between;
      }
    EXPECT_GE(between, 60);
    EXPECT_LE(between, 480);  // and no smear
  }
}

TEST(GlRenderTest, WhatReachesPastTheFrameDrawsAsThroughAViewportOfTheFramesSize) {
  // The renderer may draw through a viewport larger than the frame. Under
  // either projection, a mesh and pictures crossing the frame's sides, one far
  // past them and a backdrop many frames wide (past any viewport) must come out
  // as through a viewport of the frame's own size: pictures and meshes in the
  // same place, mesh outlines smoothed there.
  for (const bool orthographic : {false, true}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    const auto draw = [&](int largestViewport) {
      OffscreenEngine o(240, 320, 0, largestViewport);
      EXPECT_TRUE(o.started);
      AddCamera(o.engine, orthographic);
      auto& backdrop = AddSprite(o.engine, {0, 0, 4}, Color(0.3f, 0.5f, 0.7f, 1.0f), 0);
      backdrop.transform().SetLocalScale({400, 300, 1});
      auto& across = AddSprite(o.engine, {1.6f, -0.3f, 1}, Color(0.9f, 0.6f, 0.1f, 0.8f), 1);
      across.transform().SetRotation(engine::math::Euler(0, 0, 25));
      across.transform().SetLocalScale({3, 1, 1});
      AddSprite(o.engine, {0.2f, 2.1f, 1}, Color(0.8f, 0.2f, 0.6f, 1.0f), 2);
      AddSprite(o.engine, {30, 0, 1}, Color::White(), 3);
      auto& gear = o.engine.CreateObject("Box");
      gear.transform().SetPosition({-1.5f, -1.4f, 0});
      gear.transform().SetRotation(engine::math::Euler(20, 35, 10));
      gear.AddComponent<engine::MeshRenderer>(engine::Mesh::Box({1.4f, 1.4f, 1.4f}),
                                              std::make_shared<engine::Material>(Color::Green()));
      return o.Shot("past-the-frame");
    };
    auto wide = draw(0), own = draw(320);
    ASSERT_TRUE(wide && own);
    ASSERT_EQ(wide->pixels.size(), own->pixels.size());
    // Triangles clipped at the frame's sides interpolate from new corners: a
    // shade at most, on few pixels.
    int worst = 0, differing = 0;
    for (size_t i = 0; i < wide->pixels.size(); ++i) {
      const int most = LargestChannelDifference(wide->pixels[i], own->pixels[i], 4);
      worst = std::max(worst, most);
      differing += most > 0;
    }
    EXPECT_LE(worst, 2);
    EXPECT_LE(differing, static_cast<int>(wide->pixels.size() / 100));
  }
}

TEST(GlRenderTest, AnOpaquePictureLooksTheSameThroughTheOpaquePass) {
  // A turned picture between a see-through one behind and one in front goes
  // into the opaque pass (its opaque block, for a picture opaque in parts);
  // the same scene with that picture a shade short of opaque is drawn blended
  // in order. The two frames agree to a shade.
  struct Case {
    const char* name;
    std::shared_ptr<engine::Sprite> picture;
    bool flipX;
  };
  // Shaded across and down, so that a block drawn from the wrong texels shows;
  // a see-through top over a wavy line and a part-covered last row.
  const auto hill = engine::Sprite::FromFunction("hill", 100, 100, [](float x, float y) {
    const float top = 0.3f + 0.15f * std::sin(x * 9.0f);
    return Color(0.9f * x, 0.3f + 0.6f * y, 0.1f, y < top ? 0.0f : y > 0.99f ? 0.4f : 1.0f);
  });
  const Case cases[] = {
      {"opaque all over", engine::Sprite::Solid("block", 100, 100, Color(0.9f, 0.3f, 0.1f, 1.0f)), false},
      {"opaque in parts", hill, false},
      {"opaque in parts, turned over", hill, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto draw = [&](float alpha) {
      OffscreenEngine o(320, 320);
      EXPECT_TRUE(o.started);
      AddCamera(o.engine, true);
      AddSprite(o.engine, {-0.4f, 0, 1}, Color(0.2f, 0.8f, 0.3f, 0.6f), 0);
      auto& middle = o.engine.CreateObject("Middle");
      middle.transform().SetRotation(engine::math::Euler(0, 0, 30));
      auto& r = *middle.AddComponent<engine::SpriteRenderer>(c.picture, Color(1, 1, 1, alpha));
      r.sortingOrder = 1;
      r.flipX = c.flipX;
      AddSprite(o.engine, {0.5f, 0.5f, -1}, Color(0.1f, 0.2f, 0.9f, 0.5f), 2);
      return o.Shot("opaque-pass");
    };
    auto opaque = draw(1.0f), blended = draw(254.0f / 255.0f);
    ASSERT_TRUE(opaque && blended);
    int worst = 0;
    for (size_t i = 0; i < opaque->pixels.size(); ++i)
      worst = std::max(worst, LargestChannelDifference(opaque->pixels[i], blended->pixels[i]));
    EXPECT_LE(worst, 2);
  }
}

TEST(GlRenderTest, APictureSeeThroughInPlacesLooksTheSameWithWhatShowsNothingLeftOut) {
  // A blade over a clear picture, turned, over a picture behind: the blocks
  // that show nothing are left out. Against the same blade whose clear texels
  // show a trace (so nothing is left out), the frames agree to a shade.
  const auto blade = [](float trace) {
    return engine::Sprite::FromFunction("blade", 64, 64, [trace](float x, float y) {
      const float across = std::abs(x - y);
      return Color(0.9f * x, 0.2f + 0.7f * y, 0.3f, across < 0.1f ? 1.0f : y > 0.8f && x < 0.3f ? 0.6f : trace);
    });
  };
  for (const bool flipX : {false, true}) {
    SCOPED_TRACE(flipX ? "turned over" : "as it is");
    const auto draw = [&](float trace) {
      OffscreenEngine o(320, 320);
      EXPECT_TRUE(o.started);
      AddCamera(o.engine, true);
      AddSprite(o.engine, {-0.4f, 0, 1}, Color(0.2f, 0.8f, 0.3f, 1.0f), 0);
      auto& middle = o.engine.CreateObject("Blade");
      middle.transform().SetRotation(engine::math::Euler(0, 0, 25));
      middle.transform().SetLocalScale({3, 3, 1});
      auto& r = *middle.AddComponent<engine::SpriteRenderer>(blade(trace));
      r.sortingOrder = 1;
      r.flipX = flipX;
      return o.Shot("seen-blocks");
    };
    auto trimmed = draw(0.0f), whole = draw(1.0f / 255.0f);
    ASSERT_TRUE(trimmed && whole);
    // A pixel whose middle lies on the picture's side, within the driver's
    // rounding of corners to 1/256 of a pixel, may be taken or left by a side
    // split where blocks end: a few such pixels, by at most what a half-covered
    // edge pixel shows.
    int worst = 0, onTheSide = 0;
    for (size_t i = 0; i < trimmed->pixels.size(); ++i) {
      const int most = LargestChannelDifference(trimmed->pixels[i], whole->pixels[i]);
      if (most > 2) ++onTheSide;
      else worst = std::max(worst, most);
    }
    EXPECT_LE(worst, 2);
    EXPECT_LE(onTheSide, 3);
  }
}

TEST(GlRenderTest, PicturesAtOneDistanceLookTheSameDrawnAStepApart) {
  // Opaque pictures at one distance, each over the last, with a see-through
  // one over them all, seen orthographically: their insides go to the opaque
  // pass a step apart in their order. The same scene with the pictures a shade
  // short of opaque is drawn blended in order; the two frames agree to a shade.
  const auto draw = [&](float alpha) {
    OffscreenEngine o(320, 320);
    EXPECT_TRUE(o.started);
    AddCamera(o.engine, true);
    const Color colors[] = {{0.9f, 0.3f, 0.1f, alpha}, {0.2f, 0.7f, 0.3f, alpha}, {0.1f, 0.3f, 0.9f, alpha}};
    for (int i = 0; i < 3; ++i) {
      auto& p = AddSprite(o.engine, {0.35f * static_cast<float>(i) - 0.35f, 0.25f * static_cast<float>(i) - 0.25f, 0},
                          colors[i], i);
      p.transform().SetRotation(engine::math::Euler(0, 0, 20.0f * static_cast<float>(i)));
    }
    AddSprite(o.engine, {0.2f, -0.3f, 0}, Color(0.9f, 0.9f, 0.2f, 0.5f), 3);
    return o.Shot("one-distance");
  };
  auto opaque = draw(1.0f), blended = draw(254.0f / 255.0f);
  ASSERT_TRUE(opaque && blended);
  int worst = 0, onTheSide = 0;
  for (size_t i = 0; i < opaque->pixels.size(); ++i) {
    const int most = LargestChannelDifference(opaque->pixels[i], blended->pixels[i]);
    if (most > 2) ++onTheSide;
    else worst = std::max(worst, most);
  }
  EXPECT_LE(worst, 2);
  EXPECT_LE(onTheSide, 3) << "only pixels whose middle lies on a side, where the sides are split";
}
