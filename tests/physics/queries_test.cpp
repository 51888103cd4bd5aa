// Ray casts and the 2D circle overlap query.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core.hpp"
#include "engine/physics.hpp"
#include "engine/physics2d.hpp"

namespace {

using engine::Vector2;
using engine::Vector3;

// Moves itself and asks the worlds on an enter.
class AskOnEnter : public engine::Component, public engine::TriggerReceiver {
 public:
  void OnTriggerEntered(engine::Collider& other) override {
    ++enters;
    transform().Translate({0, 0, 0.01f});
    engine::RaycastHit hit;
    const Vector3 at = other.transform().Position();
    if (engine::PhysicsWorld::Of(engine()).Raycast({at + Vector3(0, 5, 0), {0, -1, 0}}, hit) && hit.collider == &other) ++sawVisitor;
    engine::PhysicsWorld2D::Of(engine()).OverlapCircle({at.x, at.y}, 3.0f, found);
  }
  int enters = 0;
  int sawVisitor = 0;
  std::vector<engine::Collider2D*> found;
};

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
  // First as just added, then filed by a step, each shape on a layer of its
  // own (the broad phase keeps a tree per layer): the nearest hit whatever
  // tree it is filed in.
  for (const bool filed : {false, true}) {
    SCOPED_TRACE(filed ? "filed on layers of their own" : "just added");
    if (filed) {
      engine_.Find("box")->GetComponent<engine::Collider>()->SetLayer(4);
      engine_.Find("capsule")->GetComponent<engine::Collider>()->SetLayer(9);
      engine::PhysicsWorld::Of(engine_).Layers().SetMeet(4, 9, false);
      engine_.Step(1.0 / 60);
    }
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

// A box under a parent scaled unevenly and turned is slanted; it keeps that
// shape for contacts and rays alike.
TEST_F(QueryTest, ABoxUnderATurnedUnevenlyScaledParentKeepsItsSlantedShape) {
  auto& parent = At("parent", {0, 0, 0});
  parent.transform().SetLocalScale({2, 1, 1});
  auto& boxObject = engine_.CreateObject("box", &parent.transform());
  boxObject.transform().SetLocalEulerAngles({0, 0, 45});
  auto& box = *boxObject.AddComponent<engine::BoxCollider>(Vector3(1.0f));
  const engine::Matrix4 toWorld = boxObject.transform().LocalToWorldMatrix();
  auto world = [&](const Vector3& local) { return Vector3(toWorld * engine::Vector4(local, 1.0f)); };
  struct Case {
    Vector3 local;  // in the box's own unit cube, inside when every |coordinate| <= 0.5
    bool inside;
  };
  const Case cases[] = {
      {{0.45f, 0.45f, 0}, true},   {{-0.45f, 0.45f, 0.4f}, true}, {{0.45f, -0.45f, 0}, true},
      {{0.55f, 0.3f, 0}, false},   {{0.3f, -0.56f, 0}, false},    {{0, 0, 0.55f}, false},
      {{-0.55f, -0.55f, 0}, false},
  };
  auto& probe = At("probe", {50, 0, 0});
  auto& probeCollider = *probe.AddComponent<engine::SphereCollider>(0.001f);
  probeCollider.SetTrigger(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.local.x << ", " << c.local.y << ", " << c.local.z);
    probe.transform().SetPosition(world(c.local));
    engine_.Step(1.0 / 60);
    EXPECT_EQ(engine::PhysicsWorld::Of(engine_).AreTouching(probeCollider, box), c.inside);
    // A ray towards the box's centre from outside meets the surface where the local cube's face is.
    const Vector3 from = world(c.local * 4.0f);
    engine::RaycastHit hit;
    probeCollider.SetRaycastTarget(false);
    ASSERT_TRUE(engine::PhysicsWorld::Of(engine_).Raycast({from, glm::normalize(world(Vector3(0)) - from)}, hit));
    const Vector3 local = Vector3(glm::inverse(toWorld) * engine::Vector4(hit.point, 1.0f));
    EXPECT_NEAR(std::max({std::abs(local.x), std::abs(local.y), std::abs(local.z)}), 0.5f, 1e-3f);
  }
}

// The queries read the last step's grid but answer for the scene as it is now:
// moved, added or removed since, or reshaped.
TEST_F(QueryTest, QueriesSeeChangesSinceTheLastStep) {
  auto& a = At("a", {0, 0, 0});
  auto& circle = *a.AddComponent<engine::CircleCollider2D>(0.5f);
  At("b", {10, 0, 0}).AddComponent<engine::CircleCollider2D>(0.5f);
  auto& ball = At("ball", {0, 0, 5});
  auto& sphere = *ball.AddComponent<engine::SphereCollider>(0.5f);
  engine_.Step(1.0 / 60);
  auto names = [&](const Vector2& at) {
    std::vector<std::string> out;
    for (engine::Collider2D* c : engine::PhysicsWorld2D::Of(engine_).OverlapCircle(at, 1.0f)) out.push_back(c->Name());
    return out;
  };
  auto rayHits = [&](float x) {
    engine::RaycastHit hit;
    return engine::PhysicsWorld::Of(engine_).Raycast({{x, 0, -10}, {0, 0, 1}}, hit) ? hit.collider->Name() : std::string();
  };
  EXPECT_EQ(names({0, 0}), (std::vector<std::string>{"a"}));
  EXPECT_EQ(rayHits(0), "ball");

  a.transform().SetPosition({10, 0.5f, 0});  // moved next to b
  At("late", {0, 0.2f, 0}).AddComponent<engine::CircleCollider2D>(0.1f);
  ball.transform().SetPosition({30, 0, 5});
  EXPECT_EQ(names({0, 0}), (std::vector<std::string>{"late"}));
  EXPECT_EQ(names({10, 0}), (std::vector<std::string>{"a", "b"})) << "in enable order";
  EXPECT_EQ(rayHits(0), "");
  EXPECT_EQ(rayHits(30), "ball");

  circle.SetRadius(5.0f);  // reshaped without moving
  sphere.SetRadius(32.0f);
  EXPECT_EQ(names({5.5f, 0}), (std::vector<std::string>{"a"}));
  EXPECT_EQ(rayHits(0), "ball");
  engine_.Find("b")->GetComponent<engine::Collider2D>()->SetEnabled(false);
  EXPECT_EQ(names({10, 0}), (std::vector<std::string>{"a"}));
}

// Rays and circles through the grid find what testing every collider finds,
// among shapes of mixed sizes, and a query from inside a contact call changes
// nothing for the step.
TEST_F(QueryTest, QueriesThroughTheGridAgreeWithTestingEveryCollider) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> place(-15.0f, 15.0f);
  std::uniform_real_distribution<float> size(0.05f, 0.6f);
  std::vector<engine::Collider*> shapes;
  std::vector<engine::Collider2D*> flats;
  for (int i = 0; i < 400; ++i) {
    auto& o = At("shape" + std::to_string(i), {place(rng), place(rng), place(rng)});
    o.transform().SetLocalEulerAngles({place(rng) * 9, place(rng) * 9, place(rng) * 9});
    const float scale = i % 25 == 0 ? 12.0f : 1.0f;
    if (i % 2) shapes.push_back(o.AddComponent<engine::SphereCollider>(size(rng) * scale).Get());
    else shapes.push_back(o.AddComponent<engine::BoxCollider>(Vector3(size(rng), size(rng), size(rng)) * scale).Get());
    flats.push_back(o.AddComponent<engine::CircleCollider2D>(size(rng) * scale).Get());
  }
  engine_.Step(1.0 / 60);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    const Vector3 from(place(rng) * 2, place(rng) * 2, place(rng) * 2);
    const engine::Ray ray{from, glm::normalize(Vector3(place(rng), place(rng), place(rng)) - from)};
    const float reach = i % 2 ? 1e9f : 20.0f;
    float nearest = reach;
    engine::Collider* expected = nullptr;
    for (engine::Collider* c : shapes) {
      engine::collision::RayContact contact;
      if (engine::collision::Raycast(c->WorldShape(), ray, nearest, contact) &&
          (!expected || contact.distance < nearest)) {
        nearest = contact.distance;
        expected = c;
      }
    }
    engine::RaycastHit hit;
    ASSERT_EQ(engine::PhysicsWorld::Of(engine_).Raycast(ray, hit, reach), expected != nullptr);
    if (expected) {
      EXPECT_EQ(hit.collider, expected);
    }

    const Vector2 at(place(rng), place(rng));
    const float radius = size(rng) * (i % 10 == 0 ? 30.0f : 3.0f);
    std::vector<engine::Collider2D*> want;
    for (engine::Collider2D* c : flats)
      if (engine::collision::Overlaps(engine::collision::Shape2D::Circle(at, radius), c->WorldShape())) want.push_back(c);
    EXPECT_EQ(engine::PhysicsWorld2D::Of(engine_).OverlapCircle(at, radius), want);
  }

  // Asked from a contact call, after moving things about, mid-delivery.
  auto& asker = At("asker", {100, 0, 0});
  asker.AddComponent<engine::SphereCollider>(0.5f)->SetTrigger(true);
  auto& asks = *asker.AddComponent<AskOnEnter>();
  auto& visitor = At("visitor", {100.5f, 0, 0});
  visitor.AddComponent<engine::SphereCollider>(0.5f);
  auto& visitorLog = *visitor.AddComponent<AskOnEnter>();
  engine_.Step(1.0 / 60);
  engine_.Step(1.0 / 60);
  EXPECT_EQ(asks.enters, 1);
  EXPECT_EQ(visitorLog.enters, 1);
  EXPECT_EQ(asks.sawVisitor, 1);
  EXPECT_TRUE(engine::PhysicsWorld::Of(engine_).AreTouching(*asker.GetComponent<engine::Collider>(),
                                            *visitor.GetComponent<engine::Collider>()));
}

}  // namespace
