// The pointer: press, drag and release routed to the object the press began on,
// and the interface layer's claim on a press.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "engine/physics.hpp"
#include "engine/pointer.hpp"

namespace {

using engine::Vector2;
using engine::Vector3;

std::vector<std::string> g_calls;

class PointerLog : public engine::Component {
 public:
  void OnPointerPressed() override { g_calls.push_back(Name() + ":press"); }
  void OnPointerDragged() override { g_calls.push_back(Name() + ":drag"); }
  void OnPointerReleased() override { g_calls.push_back(Name() + ":release"); }
};

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    auto& cam = engine_.CreateObject("camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 0, -10});
    camera_ = cam.AddComponent<engine::Camera>().Get();
    Target("left", {-2, 0, 0});
    Target("right", {2, 0, 0});
    auto& floor = engine_.CreateObject("floor");  // behind both, takes no calls
    floor.transform().SetPosition({0, 0, 1});
    floor.AddComponent<engine::BoxCollider>(Vector3(20, 20, 0.1f));
  }
  void Target(const std::string& name, const Vector3& at) {
    auto& o = engine_.CreateObject(name);
    o.transform().SetPosition(at);
    o.AddComponent<engine::SphereCollider>(0.5f)->SetTrigger(true);
    o.AddComponent<PointerLog>();
  }
  Vector2 ScreenOf(const std::string& name) {
    const Vector3 p = camera_->WorldToScreenPoint(engine_.Find(name)->transform().Position());
    return {p.x, p.y};
  }
  void Frame(const Vector2& at, bool held) {
    engine::Pointer::Of(engine_).SetState(at, held);
    engine_.Step(1.0 / 60);
  }

  engine::Engine engine_{1};
  engine::Camera* camera_ = nullptr;
};

TEST_F(PointerTest, PressDragAndReleaseGoToThePressedObjectWhereverTheReleaseIs) {
  Frame(ScreenOf("left"), false);
  EXPECT_FALSE(engine::Pointer::Of(engine_).WentDown());
  Frame(ScreenOf("left"), true);
  EXPECT_TRUE(engine::Pointer::Of(engine_).WentDown());
  EXPECT_EQ(engine::Pointer::Of(engine_).PressedObject(), engine_.Find("left"));
  Frame(ScreenOf("left") + Vector2(40, 0), true);
  EXPECT_FALSE(engine::Pointer::Of(engine_).WentDown());
  Frame(ScreenOf("right"), true);
  Frame(ScreenOf("right"), false);
  EXPECT_TRUE(engine::Pointer::Of(engine_).WentUp());
  Frame(ScreenOf("right"), false);
  EXPECT_FALSE(engine::Pointer::Of(engine_).WentUp());
  EXPECT_EQ(g_calls, (std::vector<std::string>{"left:press", "left:drag", "left:drag", "left:drag",
                                               "left:release"}));
}

TEST_F(PointerTest, AClaimedPressNeverReachesTheColliders) {
  std::vector<Vector2> asked;
  engine::Pointer::Of(engine_).SetPressClaim([&](const Vector2& at) {
    asked.push_back(at);
    return at.y > 900.0f;  // a button along the bottom edge
  });
  const Vector2 onButton(ScreenOf("left").x, 950.0f);
  Frame(onButton, true);
  EXPECT_TRUE(engine::Pointer::Of(engine_).PressClaimed());
  Frame(ScreenOf("left"), true);  // dragged over a collider: still the interface's press
  Frame(ScreenOf("left"), false);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(asked.size(), 1u) << "asked once per press, not per frame";

  Frame(ScreenOf("right"), true);  // not claimed: the colliders get it
  Frame(ScreenOf("right"), false);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"right:press", "right:drag", "right:release"}));
}

TEST_F(PointerTest, APressedObjectThatIsDeactivatedHearsNoMore) {
  const Vector2 left = ScreenOf("left");
  Frame(left, true);
  engine_.Find("left")->SetActive(false);
  Frame(left, true);
  Frame(left, false);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"left:press", "left:drag"}));
  // With no main camera a press picks nothing.
  g_calls.clear();
  camera_->sceneObject().SetTag("Untagged");
  Frame(ScreenOf("right"), true);
  Frame(ScreenOf("right"), false);
  EXPECT_TRUE(g_calls.empty());
}

// The pick reaches as far as the far plane, wherever on the screen the press is.
TEST_F(PointerTest, APressPicksAnObjectJustInsideTheFarPlaneOffTheViewsAxis) {
  camera_->SetFarClip(30.0f);
  engine_.Find("floor")->SetActive(false);
  struct Case {
    float depth;  // of the target's near face, from the camera
    bool picked;
  };
  const Case cases[] = {{29.5f, true}, {30.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    g_calls.clear();
    auto& target = engine_.CreateObject("corner");
    // Well off the axis: the ray there is longer than far - near to reach that depth.
    const Vector3 onAxis(0, 0, -10.0f + c.depth + 0.5f);
    target.transform().SetPosition(onAxis + Vector3(12, 8, 0));
    target.AddComponent<engine::SphereCollider>(0.5f)->SetTrigger(true);
    target.AddComponent<PointerLog>();
    const Vector2 at = ScreenOf("corner");
    Frame(at, true);
    Frame(at, false);
    EXPECT_EQ(!g_calls.empty() && g_calls.front() == "corner:press", c.picked);
    engine_.Destroy(target);
    engine_.Step(1.0 / 60);
  }
}

}  // namespace
