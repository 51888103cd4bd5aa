// A screen text with an outline is ringed in the outline's colour, so that it
// reads over any background; without one, nothing dark is drawn round it. The
// ring fades with the text.

#include <gtest/gtest.h>

#include "engine/camera.hpp"
#include "engine/ui.hpp"
#include "render/render_support.hpp"

namespace {

using engine::Color;
using render_test::OffscreenEngine;

struct Counts {
  int light = 0;  // the letters
  int dark = 0;   // the ring
};

Counts DrawLabel(const Color& outline, float alpha) {
  OffscreenEngine o(540, 960);
  EXPECT_TRUE(o.started);
  auto& camera = o.engine.CreateObject("Main Camera");
  camera.SetTag(engine::Camera::kMainCameraTag);
  camera.transform().SetPosition({0, 0, -10});
  camera.AddComponent<engine::Camera>();
  auto& canvas = o.engine.CreateObject("Canvas");
  canvas.AddComponent<engine::RectTransform>();
  canvas.AddComponent<engine::Canvas>();
  // A grey ground under the text: neither the letters nor the ring.
  auto& ground = o.engine.CreateObject("Ground", &canvas.transform());
  ground.AddComponent<engine::RectTransform>()->Place({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  ground.AddComponent<engine::Image>(nullptr, Color{0.5f, 0.5f, 0.5f, 1.0f});
  auto& text = o.engine.CreateObject("Text", &canvas.transform());
  text.AddComponent<engine::RectTransform>()->Place({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto& label = *text.AddComponent<engine::TextLabel>("+88", 160.0f, Color{1, 1, 1, alpha});
  label.outline = outline;
  auto shot = o.Shot("outlined text");
  Counts counts;
  if (!shot) return counts;
  for (int y = 0; y < shot->height; ++y)
    for (int x = 0; x < shot->width; ++x) {
      const Color c = shot->PixelAt(x, y);
      if (c.r > 0.85f && c.g > 0.85f && c.b > 0.85f) ++counts.light;
      if (c.r < 0.15f && c.g < 0.15f && c.b < 0.15f) ++counts.dark;
    }
  return counts;
}

TEST(TextOutlineTest, AnOutlinedTextIsRingedAndThePlainOneIsNot) {
  const Counts plain = DrawLabel({0, 0, 0, 0}, 1.0f);
  const Counts outlined = DrawLabel({0, 0, 0, 1}, 1.0f);
  const Counts faded = DrawLabel({0, 0, 0, 1}, 0.0f);
  EXPECT_GT(plain.light, 1000);
  EXPECT_EQ(plain.dark, 0);
  EXPECT_GT(outlined.light, plain.light / 2) << "the letters stay over their ring";
  EXPECT_GT(outlined.dark, plain.light / 4) << "a ring round every letter";
  EXPECT_EQ(faded.dark, 0) << "a text faded out takes its ring with it";
}

}  // namespace
