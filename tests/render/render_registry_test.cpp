// The render registry lists what is drawn in the order it was enabled, however
// often pooled copies come and go, and forgets what was destroyed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core.hpp"
#include "engine/render.hpp"
#include "engine/render_frame.hpp"

namespace {

std::vector<engine::Component*> Listed(engine::Engine& e) {
  std::vector<engine::Component*> out;
  for (const auto& ref : engine::RenderRegistry::Of(e).Drawn())
    if (ref) out.push_back(ref.Get());
  return out;
}

TEST(RenderRegistryTest, KeepsTheEnableOrderThroughChurnAndForgetsTheDestroyed) {
  engine::Engine e;
  std::vector<engine::SceneObject*> objects;
  std::vector<engine::Component*> renderers;
  for (int i = 0; i < 300; ++i) {
    auto& o = e.CreateObject("drawn " + std::to_string(i));
    renderers.push_back(o.AddComponent<engine::SpriteRenderer>().Get());
    objects.push_back(&o);
  }
  EXPECT_EQ(Listed(e), renderers);

  // Two in three go (enough holes to close the list up), then every other one comes back, at the end.
  std::vector<engine::Component*> expected;
  for (int i = 0; i < 300; ++i)
    if (i % 3 == 0) expected.push_back(renderers[static_cast<size_t>(i)]);
    else objects[static_cast<size_t>(i)]->SetActive(false);
  EXPECT_EQ(Listed(e), expected);
  EXPECT_LT(engine::RenderRegistry::Of(e).Drawn().size(), 300u);  // closed up
  for (int i = 1; i < 300; i += 6) {
    objects[static_cast<size_t>(i)]->SetActive(true);
    objects[static_cast<size_t>(i)]->SetActive(true);  // once listed is listed once
    expected.push_back(renderers[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(Listed(e), expected);

  // Destroyed while shown: gone from the list, and the rest still close up in order.
  e.Destroy(*objects[0]);
  e.RunFrames(1);
  expected.erase(expected.begin());
  EXPECT_EQ(Listed(e), expected);
  for (int i = 3; i < 300; i += 3) {
    objects[static_cast<size_t>(i)]->SetActive(false);
    std::erase(expected, renderers[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(Listed(e), expected);
}

}  // namespace
