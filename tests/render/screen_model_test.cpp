// One screen model: the canvas covers the screen, viewport points from the
// camera land on the same pixels as anchors, rotated elements take presses as
// drawn, and world canvases follow their objects.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/backend.hpp"
#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "engine/pointer.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "render/render_support.hpp"

namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

// Unlike the helper in render_support.hpp, this returns the camera component itself, which the
// tests need for projecting world points.
engine::Camera& AddCamera(engine::Engine& e) {
  auto& camera = e.CreateObject("Main Camera");
  camera.SetTag(engine::Camera::kMainCameraTag);
  camera.transform().SetPosition({0, 0, -10});
  return *camera.AddComponent<engine::Camera>();
}

// The RectTransform goes on before the Canvas; `match` is handed to the canvas unchanged, so each
// screen shape can choose its own.
engine::SceneObject& AddCanvas(engine::Engine& e, float match = 0.0f) {
  auto& canvas = e.CreateObject("Canvas");
  canvas.AddComponent<engine::RectTransform>();
  canvas.AddComponent<engine::Canvas>()->matchWidthOrHeight = match;
  return canvas;
}

// Both anchors sit on one point and the pivot is the middle, so the element keeps exactly `size`
// in canvas units and is centred on `anchor`.
engine::RectTransform& AddElement(engine::Engine& e, engine::Transform& parent, Vector2 anchor, Vector2 size) {
  auto& o = e.CreateObject("Element", &parent);
  auto& rect = *o.AddComponent<engine::RectTransform>();
  rect.Place(anchor, anchor, {0.5f, 0.5f}, {0, 0}, size);
  return rect;
}

// The mean position of the pixels where `channel` (0 red, 1 green) leads.
Vector2 Centroid(const engine::Sprite& shot, int channel) {
  // Pixel centres are summed, hence the added 0.5. A pixel counts when its channel leads the
  // stronger of the other two by more than half: pure red leads by 1, while grey or white leads by
  // 0 and is left out. With no such pixel the result is (-1, -1), a point outside the picture.
  double x = 0, y = 0, n = 0;
  for (int py = 0; py < shot.height; ++py)
    for (int px = 0; px < shot.width; ++px) {
      const Color c = shot.PixelAt(px, py);
      const float lead = channel == 0 ? c.r - std::max(c.g, c.b) : c.g - std::max(c.r, c.b);
      if (lead > 0.5f) {
        x += px + 0.5;
        y += py + 0.5;
        ++n;
      }
    }
  return n > 0 ? Vector2(static_cast<float>(x / n), static_cast<float>(y / n)) : Vector2(-1, -1);
}

TEST(ScreenModelTest, AnIconAtAnEnemysViewportPointLandsOnItOnFiveScreenShapes) {
  struct Shape {
    const char* name;
    int width, height;
    float match;
  };
  // The tall shapes use match 0, 4:3 and 19.5:9 use 1, and 20:9 uses 0.5, so both ends of the
  // setting and a blend of them are tried.
  const Shape shapes[] = {{"9:16", 270, 480, 0},   {"4:3", 400, 300, 1},   {"3:4", 300, 400, 0},
                          {"19.5:9", 585, 270, 1}, {"20:9", 600, 270, 0.5f}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    render_test::OffscreenEngine o(s.width, s.height);
    ASSERT_TRUE(o.started);
    auto& camera = AddCamera(o.engine);
    auto& enemy = o.engine.CreateObject("Enemy");
    enemy.transform().SetPosition({1.3f, 0.9f, 0.5f});
    enemy.AddComponent<engine::SpriteRenderer>(engine::Sprite::Solid("enemy", 40, 40, Color::Red()));
    auto& canvas = AddCanvas(o.engine, s.match);
    auto& icon = AddElement(o.engine, canvas.transform(), {0.5f, 0.5f}, {30, 30});
    icon.sceneObject().AddComponent<engine::Image>(nullptr, Color::Green());
    // The icon is hidden for the first shot because it will later lie over the enemy; the red
    // centroid has to be measured with nothing in front of it.
    icon.sceneObject().SetActive(false);
    auto withoutIcon = o.Shot("enemy");
    ASSERT_TRUE(withoutIcon);
    // As the coin burst does: both anchors at the enemy's viewport point.
    const Vector3 viewport = camera.WorldToViewportPoint(enemy.transform().Position());
    icon.sceneObject().SetActive(true);
    // The anchored position stays (0, 0), so moving both anchors together moves the icon's centre
    // to that fraction of the canvas, whatever its scale.
    icon.SetAnchors({viewport.x, viewport.y}, {viewport.x, viewport.y});
    auto withIcon = o.Shot("icon");
    ASSERT_TRUE(withIcon);
    const Vector2 drawnEnemy = Centroid(*withoutIcon, 0), drawnIcon = Centroid(*withIcon, 1);
    // Guards against a shot without any red, where the centroid is (-1, -1). A missing icon needs
    // no such check, since its (-1, -1) would fail the distance test below.
    ASSERT_GT(drawnEnemy.x, 0);
    EXPECT_LT(glm::distance(drawnEnemy, drawnIcon), 1.5f) << drawnEnemy.x << "," << drawnEnemy.y << " vs "
                                                          << drawnIcon.x << "," << drawnIcon.y;
    // A full-screen panel covers every pixel of this shape.
    auto& panel = *canvas.AddComponent<engine::Image>();
    // The canvas's own rectangle is read in screen pixels and must span 0 to the full width and
    // height. The panel is added only after both shots, so it cannot hide what the centroids
    // measure.
    const engine::Rect area = canvas.GetComponent<engine::RectTransform>()->ScreenRect();
    EXPECT_NEAR(area.min.x, 0, 0.01f);
    EXPECT_NEAR(area.min.y, 0, 0.01f);
    EXPECT_NEAR(area.max.x, s.width, 0.01f);
    EXPECT_NEAR(area.max.y, s.height, 0.01f);
    panel.SetEnabled(false);
  }
}

TEST(ScreenModelTest, RotatedElementsTakePressesWhereTheyAreDrawn) {
  engine::Engine e;
  auto backend = engine::MakeNullBackend();
  ASSERT_TRUE(backend->Start(e, {}));
  auto& canvas = AddCanvas(e);
  auto& badge = AddElement(e, canvas.transform(), {0.5f, 0.5f}, {200, 200});
  badge.transform().SetLocalRotation(engine::math::Euler(0, 0, 45));
  badge.sceneObject().AddComponent<engine::Image>();
  auto& ui = e.Service<engine::UISystem>();
  // No frame is stepped in this test, so the layout is run by hand; it puts the badge's centre at
  // (270, 480).
  ui.Layout(540, 960);
  // 100 pixels a side at half scale, turned: tips 70 pixels out, corners of its box empty.
  struct Case {
    Vector2 at;
    bool hit;
  };
  // The turned square holds the points whose horizontal and vertical distances from the centre add
  // up to less than about 70.7. The tips at 65 are inside it but outside the unturned box, which
  // reaches only 50; the corners at (45, 45) add up to 90 and are outside it, though the unturned
  // box would hold them. Ignoring the rotation would therefore fail both kinds of case.
  const Case cases[] = {{{270, 480}, true}, {{270, 480 - 65}, true}, {{270 + 65, 480}, true},
                        {{270 + 45, 480 - 45}, false}, {{270 - 45, 480 + 45}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    EXPECT_EQ(ui.HitTest(c.at) != nullptr, c.hit);
  }
}

TEST(ScreenModelTest, AWorldCanvasFollowsItsObjectAndTakesPressesThroughTheCamera) {
  engine::Engine e;
  auto backend = engine::MakeNullBackend();
  ASSERT_TRUE(backend->Start(e, {}));
  auto& camera = AddCamera(e);
  auto& soldier = e.CreateObject("Soldier");
  auto& canvasObject = e.CreateObject("Health", &soldier.transform());
  canvasObject.transform().SetLocalPosition({0, 0.6f, 0});
  // At 0.01 world units per canvas unit, the 100 x 20 canvas measures 1 x 0.2 in the world.
  canvasObject.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  canvasObject.AddComponent<engine::RectTransform>()->SetSizeDelta({100, 20});
  canvasObject.AddComponent<engine::Canvas>()->renderMode = engine::CanvasRenderMode::World;
  // A price tag above the bar's centre, its anchored y up as on the screen.
  auto& tag = e.CreateObject("Tag", &canvasObject.transform());
  auto& rect = *tag.AddComponent<engine::RectTransform>();
  // An anchored y of 30 becomes 0.3 world units above the canvas centre, and the 40 x 20 size
  // becomes 0.4 x 0.2.
  rect.Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 30}, {40, 20});
  tag.AddComponent<engine::Image>();
  auto& button = *tag.AddComponent<engine::Button>();
  int clicks = 0;
  button.AddListener([&] { ++clicks; });

  // The second place also changes the depth, so a tag that followed only in x and y would be
  // caught.
  for (const Vector3 place : {Vector3(0, 0, 0), Vector3(2, -1, 3)}) {
    SCOPED_TRACE(std::to_string(place.x));
    soldier.transform().SetPosition(place);
    // Layout runs again after the soldier has moved and before the tag's matrix is read.
    e.Service<engine::UISystem>().Layout(540, 960);
    const Vector3 centre = Vector3(rect.DrawMatrix() * engine::Vector4(0, 0, 0, 1));
    // The canvas sits 0.6 above the soldier and the tag 0.3 above that: for the soldier at (2, -1,
    // 3) the tag's centre is expected at (2, -0.1, 3).
    const Vector3 expected = place + Vector3(0, 0.6f + 0.3f, 0);
    EXPECT_NEAR(centre.x, expected.x, 1e-4f);
    EXPECT_NEAR(centre.y, expected.y, 1e-4f);
    EXPECT_NEAR(centre.z, expected.z, 1e-4f);
    // A tap on it through the camera clicks; one beside it does not.
    const Vector3 screen = camera.WorldToScreenPoint(expected);
    // Half a unit to the side clears the tag, whose half width is 0.2.
    const Vector3 beside = camera.WorldToScreenPoint(expected + Vector3(0.5f, 0, 0));
    EXPECT_TRUE(rect.ContainsScreenPoint({screen.x, screen.y}));
    EXPECT_FALSE(rect.ContainsScreenPoint({beside.x, beside.y}));
    // The counter runs on across both places, so each tap is checked against the count just before
    // it.
    const int before = clicks;
    // Press and release each get a frame of their own, so that the button sees the pointer go down
    // and then up; the pair must add exactly one click.
    engine::Pointer::Of(e).SetState({screen.x, screen.y}, true);
    e.Step(1.0 / 60);
    engine::Pointer::Of(e).SetState({screen.x, screen.y}, false);
    e.Step(1.0 / 60);
    EXPECT_EQ(clicks, before + 1);
  }
}

}  // namespace
