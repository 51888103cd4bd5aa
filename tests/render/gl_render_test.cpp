// What the GL renderer draws offscreen: depth, order, the hit flash, the
// game-sized scene against its reference picture.

#include <gtest/gtest.h>

#include "demo/board_scene.hpp"
#include "demo/demo_scene.hpp"
#include "engine/camera.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "render/render_support.hpp"

namespace {

using render_test::OffscreenEngine;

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
