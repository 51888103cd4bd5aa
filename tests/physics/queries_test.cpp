// Ray casts and the 2D circle overlap query.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core.hpp"
#include "engine/physics.hpp"
#include "engine/physics2d.hpp"

namespace {

using engine::Vector2;
using engine::Vector3;

class QueryTest : public ::testing::Test {
 protected:
  engine::SceneObject& At(const std::string& name, const Vector3& p) {
    auto& o = engine_.CreateObject(name);
    o.transform().SetPosition(p);
    return o;
  }
  engine::Engine engine_{1};
};

TEST_F(QueryTest, RayCastReturnsTheNearestHitOfAnyShapeTriggersIncluded) {
  // Along +z from the origin: a trigger sphere nearest, a turned box and a capsule behind.
  At("sphere", {0, 0, 6}).AddComponent<engine::SphereCollider>(1.0f)->SetTrigger(true);
  auto& box = At("box", {0, 0, 10});
  box.transform().SetLocalEulerAngles({0, 45, 0});
  box.AddComponent<engine::BoxCollider>(Vector3(2.0f));
  At("capsule", {0, 0, 3}).AddComponent<engine::CapsuleCollider>(0.5f, 4.0f,
                                                                  engine::CapsuleCollider::Axis::X);
  struct Case {
    Vector3 origin;
    Vector3 direction;
    float maxDistance;
    const char* expected;  // nullptr: no hit
    float distance;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, inf, "capsule", 2.5f},
      {{0, 0.8f, 0}, {0, 0, 2}, inf, "sphere", 6.0f - 0.6f},         // over the capsule
      {{0, 0, 20}, {0, 0, -1}, inf, "box", 10.0f - 1.41421356f},     // the turned box's edge
      {{0, 0, 0}, {0, 0, 1}, 2.0f, nullptr, 0},                     // out of reach
      {{0, 0, 6}, {0, 0, 1}, inf, "box", 4.0f - 1.41421356f},      // starts inside the sphere
      {{0, 0, 0}, {0, 0, -1}, inf, nullptr, 0},
      {{4, 0, 0}, {-1, 0, 0}, inf, nullptr, 0},                     // along the capsule's line, beside it
      {{3, 0, 3}, {-1, 0, 0}, inf, "capsule", 3.0f - 2.0f},         // into the capsule's end cap
  };
  for (const Case& c : cases) {
    engine::RaycastHit hit;
    const bool found = engine::PhysicsWorld::Of(engine_).Raycast({c.origin, c.direction}, hit, c.maxDistance);
    SCOPED_TRACE(c.expected ? c.expected : "none");
    ASSERT_EQ(found, c.expected != nullptr);
    if (!found) continue;
    EXPECT_EQ(hit.collider->Name(), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    const Vector3 dir = glm::normalize(c.direction);
    EXPECT_NEAR(glm::length(hit.point - (c.origin + dir * c.distance)), 0.0f, 1e-4f);
    EXPECT_LT(glm::dot(hit.normal, dir), 0.0f) << "the normal faces the ray";
  }

  // A collider that is not a ray-cast target lets the ray through.
  engine_.Find("capsule")->GetComponent<engine::Collider>()->SetRaycastTarget(false);
  engine::RaycastHit hit;
  ASSERT_TRUE(engine::PhysicsWorld::Of(engine_).Raycast({{0, 0, 0}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.collider->Name(), "sphere");
  // Moved since the last step: the ray sees where it is now.
  engine_.Find("sphere")->transform().SetPosition({0, 0, 30});
  ASSERT_TRUE(engine::PhysicsWorld::Of(engine_).Raycast({{0, 0, 0}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.collider->Name(), "box");
}

TEST_F(QueryTest, OverlapCircleListsEveryEnabledColliderOfAnActiveObjectInEnableOrder) {
  At("far", {10, 0, 0}).AddComponent<engine::CircleCollider2D>(0.5f);
  At("edge", {2.5f, 0, 0}).AddComponent<engine::CircleCollider2D>(0.5f);  // touches the circle
  At("trigger", {0, 1, 0}).AddComponent<engine::CircleCollider2D>(0.2f)->SetTrigger(true);
  auto& box = At("box", {2.0f + 0.5f * 1.41421356f - 0.01f, 0, -4});
  box.transform().SetLocalEulerAngles({0, 0, 45});
  box.AddComponent<engine::BoxCollider2D>(Vector2(1.0f));
  At("disabled", {0, 0, 0}).AddComponent<engine::CircleCollider2D>(1.0f)->SetEnabled(false);
  auto& inactive = At("inactive", {0, 0, 0});
  inactive.AddComponent<engine::CircleCollider2D>(1.0f);
  inactive.SetActive(false);
  auto& late = At("late", {-1, 0, 0});
  auto lateCollider = late.AddComponent<engine::CircleCollider2D>(0.5f);

  auto names = [&] {
    std::vector<std::string> out;
    for (engine::Collider2D* c : engine::PhysicsWorld2D::Of(engine_).OverlapCircle({0, 0}, 2.0f)) out.push_back(c->Name());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"edge", "trigger", "box", "late"}));

  // Order is by when each collider was last enabled, not by distance or place.
  engine_.Find("edge")->GetComponent<engine::Collider2D>()->SetEnabled(false);
  engine_.Find("edge")->GetComponent<engine::Collider2D>()->SetEnabled(true);
  EXPECT_EQ(names(), (std::vector<std::string>{"trigger", "box", "late", "edge"}));
  lateCollider->SetEnabled(false);
  inactive.SetActive(true);
  EXPECT_EQ(names(), (std::vector<std::string>{"trigger", "box", "edge", "inactive"}));
  EXPECT_TRUE(engine::PhysicsWorld2D::Of(engine_).OverlapCircle({50, 50}, 1.0f).empty());
}

}  // namespace
