// Trigger enters and exits: once per start and end of an overlap, to the
// collider's own object and to its body's object, never for disabled colliders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core.hpp"
#include "engine/physics.hpp"
#include "engine/physics2d.hpp"

namespace {

using engine::Vector3;

// Records "enter:<other>" / "exit:<other>" for the contacts its object hears.
class ContactLog : public engine::Component, public engine::TriggerReceiver, public engine::TriggerReceiver2D {
 public:
  void OnTriggerEntered(engine::Collider& other) override { events.push_back("enter:" + other.Name()); }
  void OnTriggerExited(engine::Collider& other) override { events.push_back("exit:" + other.Name()); }
  void OnTriggerEntered2D(engine::Collider2D& other) override {
    events.push_back("enter2D:" + other.Name());
  }
  void OnTriggerExited2D(engine::Collider2D& other) override {
    events.push_back("exit2D:" + other.Name());
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& e : events) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  std::vector<std::string> events;
};

// Writes what its object hears into a list that outlives the object.
class ForwardLog : public ContactLog {
 public:
  explicit ForwardLog(std::vector<std::string>& into) : into_(into) {}
  void OnTriggerEntered(engine::Collider& other) override { into_.push_back("enter:" + other.Name()); }
  void OnTriggerEntered2D(engine::Collider2D& other) override { into_.push_back("enter2D:" + other.Name()); }

 private:
  std::vector<std::string>& into_;
};

class TriggerTest : public ::testing::Test {
 protected:
  engine::SceneObject& Object(const std::string& name, const Vector3& at = Vector3(0),
                              engine::SceneObject* parent = nullptr) {
    auto& o = engine_.CreateObject(name, parent ? &parent->transform() : nullptr);
    o.transform().SetLocalPosition(at);
    return o;
  }
  template <typename C, typename... Args>
  C& WithCollider(engine::SceneObject& o, bool trigger, Args&&... args) {
    auto c = o.AddComponent<C>(std::forward<Args>(args)...);
    c->SetTrigger(trigger);
    return *c;
  }
  void Step(int frames = 1) { engine_.RunFrames(frames); }

  engine::Engine engine_{1};
};

enum class Kind { Sphere, Box, TurnedBox, Capsule };

void AddShape(engine::SceneObject& o, Kind kind, bool trigger) {
  engine::Collider* c = nullptr;
  switch (kind) {
    case Kind::Sphere: c = o.AddComponent<engine::SphereCollider>(0.5f).Get(); break;
    case Kind::Box: c = o.AddComponent<engine::BoxCollider>(Vector3(1.0f)).Get(); break;
    case Kind::TurnedBox:
      c = o.AddComponent<engine::BoxCollider>(Vector3(1.0f)).Get();
      o.transform().SetLocalEulerAngles({0, 0, 45});
      break;
    case Kind::Capsule:
      c = o.AddComponent<engine::CapsuleCollider>(0.5f, 2.0f, engine::CapsuleCollider::Axis::Y).Get();
      break;
  }
  c->SetTrigger(trigger);
}

struct SweepCase {
  Kind moving;
  Kind still;
  float touchAt;  // |x| at which the two first touch
};

// The moving shape sweeps along x through the still one and back again.
TEST_F(TriggerTest, EachOverlapStartAndEndIsReportedOnceOnBothSides) {
  const SweepCase cases[] = {
      {Kind::Sphere, Kind::Sphere, 1.0f},
      {Kind::Sphere, Kind::Box, 1.0f},
      {Kind::Sphere, Kind::TurnedBox, 0.5f + 0.70710678f},
      {Kind::Capsule, Kind::Box, 1.0f},
      {Kind::Capsule, Kind::Capsule, 1.0f},
      {Kind::Box, Kind::TurnedBox, 0.5f + 0.70710678f},
      {Kind::Sphere, Kind::Capsule, 1.0f},
  };
  int index = 0;
  for (const SweepCase& c : cases) {
    SCOPED_TRACE("case " + std::to_string(index++));
    engine::Engine engine(1);
    auto& still = engine.CreateObject("still");
    AddShape(still, c.still, true);
    auto stillLog = still.AddComponent<ContactLog>();
    auto& mover = engine.CreateObject("mover");
    AddShape(mover, c.moving, false);
    auto moverLog = mover.AddComponent<ContactLog>();

    float enteredAt = 0;
    float exitedAt = 0;
    const float step = 1.0f / 64.0f;
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i <= 256; ++i) {
        const float x = pass == 0 ? -2.0f + step * static_cast<float>(i) : 2.0f - step * static_cast<float>(i);
        mover.transform().SetPosition({x, 0, 0});
        const size_t before = moverLog->events.size();
        engine.Step(1.0 / 60);
        if (moverLog->events.size() != before) (moverLog->events.back() == "enter:still" ? enteredAt : exitedAt) = x;
      }
    }
    EXPECT_EQ(moverLog->events, (std::vector<std::string>{"enter:still", "exit:still", "enter:still", "exit:still"}));
    EXPECT_EQ(stillLog->events, (std::vector<std::string>{"enter:mover", "exit:mover", "enter:mover", "exit:mover"}));
    // Touching already counts: the first contact comes at the touching distance.
    EXPECT_NEAR(enteredAt, c.touchAt, step * 1.01f);
    EXPECT_NEAR(exitedAt, -c.touchAt - step, step * 1.01f);
  }
}

TEST_F(TriggerTest, ContactsReachTheOwnObjectAndTheNearestBodyAboveItOncePerObject) {
  auto& outer = Object("outer");
  outer.AddComponent<engine::RigidBody>();
  auto outerLog = outer.AddComponent<ContactLog>();
  auto& body = Object("body", Vector3(0), &outer);
  body.AddComponent<engine::RigidBody>();
  auto bodyLog = body.AddComponent<ContactLog>();
  WithCollider<engine::SphereCollider>(body, true, 0.5f);  // on the body itself
  auto& arm = Object("arm", Vector3(0), &body);
  auto& hand = Object("hand", Vector3(0.2f, 0, 0), &arm);
  WithCollider<engine::SphereCollider>(hand, true, 0.3f);
  auto handLog = hand.AddComponent<ContactLog>();
  auto armLog = arm.AddComponent<ContactLog>();

  auto& probe = Object("probe", Vector3(5, 0, 0));
  WithCollider<engine::BoxCollider>(probe, false, Vector3(0.5f));
  auto probeLog = probe.AddComponent<ContactLog>();
  Step();
  EXPECT_TRUE(bodyLog->events.empty()) << "the body's own colliders never pair with each other";

  probe.transform().SetPosition({0.4f, 0, 0});
  Step();
  EXPECT_EQ(handLog->events, (std::vector<std::string>{"enter:probe"}));
  EXPECT_EQ(bodyLog->Count("enter:probe"), 2) << "one for its own collider, one for the hand's";
  EXPECT_TRUE(armLog->events.empty()) << "an object between collider and body hears nothing";
  EXPECT_TRUE(outerLog->events.empty()) << "only the nearest body hears";
  EXPECT_EQ(probeLog->events, (std::vector<std::string>{"enter:body", "enter:hand"}));

  probe.transform().SetPosition({5, 0, 0});
  Step();
  EXPECT_EQ(handLog->events, (std::vector<std::string>{"enter:probe", "exit:probe"}));
  EXPECT_EQ(bodyLog->Count("exit:probe"), 2);
}

TEST_F(TriggerTest, DisabledOrInactiveCollidersSendNothingAndLeavingEndsContactsSilently) {
  auto& zone = Object("zone");
  auto& zoneCollider = WithCollider<engine::BoxCollider>(zone, true, Vector3(2.0f));
  auto zoneLog = zone.AddComponent<ContactLog>();
  auto& visitor = Object("visitor", {5, 0, 0});
  auto& visitorCollider = WithCollider<engine::SphereCollider>(visitor, false, 0.5f);
  auto visitorLog = visitor.AddComponent<ContactLog>();

  // Disabled before the overlap: nothing, in either direction of travel.
  visitorCollider.SetEnabled(false);
  visitor.transform().SetPosition({0, 0, 0});
  Step(3);
  visitor.transform().SetPosition({5, 0, 0});
  Step(3);
  EXPECT_TRUE(zoneLog->events.empty());

  // Disabled during the overlap: no exit on either side; enabling again is a new enter.
  visitorCollider.SetEnabled(true);
  visitor.transform().SetPosition({0, 0, 0});
  Step();
  visitorCollider.SetEnabled(false);
  Step();
  visitorCollider.SetEnabled(true);
  Step();
  EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"enter:visitor", "enter:visitor"}));

  // Deactivating either object mid-contact is silent too.
  zoneLog->events.clear();
  visitorLog->events.clear();
  zone.SetActive(false);
  Step();
  zone.SetActive(true);
  Step();
  EXPECT_EQ(visitorLog->events, (std::vector<std::string>{"enter:zone"}));
  EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"enter:visitor"}));

  // Two solid colliders never make a contact.
  zoneCollider.SetTrigger(false);
  visitor.transform().SetPosition({5, 0, 0});
  Step();
  visitorLog->events.clear();
  visitor.transform().SetPosition({0, 0, 0});
  Step();
  EXPECT_TRUE(visitorLog->events.empty());
}

class Throws : public engine::Component, public engine::TriggerReceiver {
 public:
  void OnTriggerEntered(engine::Collider&) override { throw std::runtime_error("boom"); }
};

TEST_F(TriggerTest, AnExceptionEndsOnlyThatCallAndIsLogged) {
  engine::LogCapture log;
  auto& a = Object("a");
  WithCollider<engine::SphereCollider>(a, true, 0.5f);
  a.AddComponent<Throws>();
  auto after = a.AddComponent<ContactLog>();
  auto& b = Object("b", {0.5f, 0, 0});
  WithCollider<engine::SphereCollider>(b, true, 0.5f);
  auto other = b.AddComponent<ContactLog>();
  Step();
  EXPECT_TRUE(log.Contains("Exception in OnTriggerEntered of "));
  EXPECT_TRUE(log.Contains("Throws on 'a': boom"));
  EXPECT_EQ(after->events, (std::vector<std::string>{"enter:b"}));
  EXPECT_EQ(other->events, (std::vector<std::string>{"enter:a"}));
}

// Counts the enters that reach a gear's body.
class GearContacts : public engine::Component, public engine::TriggerReceiver {
 public:
  void OnTriggerEntered(engine::Collider&) override { ++enters; }
  int enters = 0;
};

// A gear: a body turning about its local y axle, seated facing the camera, with
// eight tooth triggers on a circle in its local x-z plane.
engine::SceneObject& MakeGear(engine::Engine& e, const std::string& name, const Vector3& at,
                              float tilt) {
  auto& gear = e.CreateObject(name);
  gear.transform().SetPosition(at);
  gear.transform().SetLocalEulerAngles({tilt, 90, 270});
  gear.AddComponent<engine::RigidBody>();
  gear.AddComponent<GearContacts>();
  for (int i = 0; i < 8; ++i) {
    auto& tooth = e.CreateObject(name + "-tooth", &gear.transform());
    const float a = static_cast<float>(i) * 45.0f * engine::kDegToRad;
    tooth.transform().SetLocalPosition({0.5f * std::cos(a), 0, 0.5f * std::sin(a)});
    tooth.AddComponent<engine::SphereCollider>(0.15f)->SetTrigger(true);
  }
  return gear;
}

TEST_F(TriggerTest, ASpinningGearKeepsTouchingItsNeighbourButNotTheDiagonalOne) {
  auto& spinning = MakeGear(engine_, "driver", {0, 0, 0}, 0);
  auto& neighbour = MakeGear(engine_, "neighbour", {1.15f, 0, 0}, 22.5f);
  auto& diagonal = MakeGear(engine_, "diagonal", {-1.15f, 1.15f, 0}, 0);  // 1.63 away
  const engine::Quaternion seated = spinning.transform().LocalRotation();
  float angle = 0;
  for (int frame = 0; frame < 120; ++frame) {  // two seconds at 180 degrees a second
    angle += 180.0f / 60.0f;
    spinning.transform().SetLocalRotation(seated * engine::math::AngleAxis(angle, {0, 1, 0}));
    engine_.Step(1.0 / 60);
  }
  // The axle points at the camera, so the teeth stay in the board's plane.
  EXPECT_NEAR(spinning.transform().Child(0).Position().z, 0.0f, 1e-4f);
  const int driverEnters = spinning.GetComponent<GearContacts>()->enters;
  EXPECT_GE(driverEnters, 6) << "several enters a second on the spinning side";
  EXPECT_EQ(neighbour.GetComponent<GearContacts>()->enters, driverEnters);
  EXPECT_EQ(diagonal.GetComponent<GearContacts>()->enters, 0);
}

TEST_F(TriggerTest, TwoDimensionalContactsFollowTheSameRule) {
  auto& enemy = Object("enemy");
  enemy.AddComponent<engine::RigidBody2D>();
  auto enemyLog = enemy.AddComponent<ContactLog>();
  auto& hitbox = Object("hitbox", {0, 0.5f, 0}, &enemy);
  hitbox.AddComponent<engine::BoxCollider2D>(engine::Vector2(1.0f, 1.0f));
  auto& weapon = Object("weapon", {3, 0.5f, 7});  // z plays no part in 2D
  weapon.transform().SetLocalEulerAngles({0, 0, 45});
  auto& blade = WithCollider<engine::BoxCollider2D>(weapon, true, engine::Vector2(1.0f, 1.0f));
  auto weaponLog = weapon.AddComponent<ContactLog>();
  Step();

  // A square turned by 45 degrees reaches sqrt(0.5) along x.
  weapon.transform().SetPosition({0.5f + 0.7071f + 0.01f, 0.5f, 7});
  Step();
  EXPECT_TRUE(weaponLog->events.empty());
  weapon.transform().SetPosition({0.5f + 0.7071f - 0.01f, 0.5f, 7});
  Step();
  EXPECT_EQ(weaponLog->events, (std::vector<std::string>{"enter2D:hitbox"}));
  EXPECT_EQ(enemyLog->events, (std::vector<std::string>{"enter2D:weapon"}));
  EXPECT_TRUE(engine::PhysicsWorld2D::Of(engine_).AreTouching(blade, *hitbox.GetComponent<engine::Collider2D>()));

  blade.SetEnabled(false);
  Step();
  blade.SetEnabled(true);
  weapon.transform().SetPosition({5, 0, 0});
  Step();
  EXPECT_EQ(enemyLog->events, (std::vector<std::string>{"enter2D:weapon"})) << "no exit after disabling";
  EXPECT_TRUE(engine::PhysicsWorld::Of(engine_).ContactCount() == 0 && engine::PhysicsWorld2D::Of(engine_).ContactCount() == 0);
}

// Deactivates its object on the first 2D contact, as a thrown blade does on a hit.
class VanishOnHit : public engine::Component, public engine::TriggerReceiver2D {
 public:
  void OnTriggerEntered2D(engine::Collider2D&) override {
    ++hits;
    sceneObject().SetActive(false);
  }
  int hits = 0;
};

TEST_F(TriggerTest, ContactsStillQueuedForAColliderThatLeavesDuringDeliveryAreDropped) {
  std::vector<ContactLog*> enemies;
  for (int i = 0; i < 3; ++i) {
    auto& enemy = Object("enemy" + std::to_string(i), {0.3f * static_cast<float>(i), 0, 0});
    enemy.AddComponent<engine::CircleCollider2D>(0.5f);
    enemies.push_back(enemy.AddComponent<ContactLog>().Get());
  }
  auto& blade = Object("blade", {0.3f, 0, 0});
  WithCollider<engine::CircleCollider2D>(blade, true, 0.5f);
  auto vanish = blade.AddComponent<VanishOnHit>();
  Step();
  EXPECT_EQ(vanish->hits, 1);
  int heard = 0;
  for (ContactLog* e : enemies) heard += e->Count("enter2D:blade");
  EXPECT_EQ(heard, 1) << "the enemy it hit hears it, no other hears of the blade after it is gone";
  EXPECT_EQ(enemies[0]->Count("enter2D:blade"), 1) << "the earliest enabled goes first";
  Step();
  EXPECT_EQ(engine::PhysicsWorld2D::Of(engine_).ContactCount(), 0u);
}

// The grid must find exactly the pairs an all-pairs test finds, with shapes of
// very different sizes (one spans the whole field, a few are huge, some tiny)
// on the move.
TEST_F(TriggerTest, BroadPhaseFindsExactlyTheOverlappingPairs) {
  struct Mix {
    const char* name;
    float minSize, maxSize;  // of most shapes
    int everyLarge;          // one in this many is `large` times bigger (0: none)
    float large;
    int huge;                // shapes of radius 30 spread over and around the field
  };
  const Mix mixes[] = {
      {"similar sizes", 0.1f, 1.5f, 0, 0, 0},
      {"one in twenty ten times larger", 0.1f, 0.5f, 20, 10, 0},
      {"tiny among huge", 0.005f, 0.05f, 7, 40, 4},
  };
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.name);
    engine::Engine engine(1);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> place(-20.0f, 20.0f);
    std::uniform_real_distribution<float> size(mix.minSize, mix.maxSize);
    std::vector<engine::Collider*> colliders;
    for (int i = 0; i < 500; ++i) {
      auto& o = engine.CreateObject("shape" + std::to_string(i));
      o.transform().SetPosition({place(rng), place(rng), place(rng) * 0.2f});
      o.transform().SetLocalEulerAngles({place(rng) * 9, place(rng) * 9, place(rng) * 9});
      const float scale = mix.everyLarge && i % mix.everyLarge == 0 ? mix.large : 1.0f;
      engine::Collider* c = nullptr;
      switch (i % 3) {
        case 0: c = o.AddComponent<engine::SphereCollider>(size(rng) * scale).Get(); break;
        case 1: c = o.AddComponent<engine::BoxCollider>(Vector3(size(rng), size(rng), size(rng)) * 2.0f * scale).Get(); break;
        default: c = o.AddComponent<engine::CapsuleCollider>(size(rng) * 0.5f * scale, size(rng) * 3.0f * scale).Get(); break;
      }
      c->SetTrigger(i % 2 == 0);
      c->SetLayer(i % 4);
      colliders.push_back(c);
    }
    // Shapes on layers kept apart, and some switched off and on again each
    // frame (below), so that pairs come and go in numbers.
    auto& layers = engine::PhysicsWorld::Of(engine).Layers();
    layers.SetMeet(1, 2, false);
    layers.SetMeet(3, 3, false);
    for (int i = 0; i < mix.huge; ++i) {
      auto& o = engine.CreateObject("huge" + std::to_string(i));
      o.transform().SetPosition({-60.0f + 40.0f * static_cast<float>(i), 0, 0});
      colliders.push_back(o.AddComponent<engine::SphereCollider>(30.0f).Get());
    }
    auto& floor = engine.CreateObject("floor");
    floor.transform().SetPosition({0, 0, 1});
    auto& floorCollider = *floor.AddComponent<engine::BoxCollider>(Vector3(40, 40, 0.5f));
    floorCollider.SetTrigger(true);
    colliders.push_back(&floorCollider);

    for (int frame = 0; frame < 8; ++frame) {
      for (engine::Collider* c : colliders)
        c->transform().Translate({place(rng) * 0.05f, place(rng) * 0.05f, 0});
      // A fifth of the small shapes off, a different fifth each frame.
      for (size_t i = 0; i < 500; ++i)
        colliders[i]->SetEnabled(i % 5 != static_cast<size_t>(frame) % 5);
      engine.Step(1.0 / 60);
      size_t expected = 0;
      for (size_t i = 0; i < colliders.size(); ++i) {
        for (size_t j = i + 1; j < colliders.size(); ++j) {
          const bool want = (colliders[i]->IsTrigger() || colliders[j]->IsTrigger()) && colliders[i]->Enabled() &&
                            colliders[j]->Enabled() && layers.Meet(colliders[i]->Layer(), colliders[j]->Layer()) &&
                            engine::collision::Overlaps(colliders[i]->WorldShape(), colliders[j]->WorldShape());
          expected += want ? 1 : 0;
          ASSERT_EQ(engine::PhysicsWorld::Of(engine).AreTouching(*colliders[i], *colliders[j]), want)
              << colliders[i]->Name() << " / " << colliders[j]->Name() << " in frame " << frame;
        }
      }
      EXPECT_EQ(engine::PhysicsWorld::Of(engine).ContactCount(), expected);
      EXPECT_GT(expected, 50u);
    }
  }
}

// The same in the 2D world: circles and turned boxes drifting through a crowd,
// some under shared bodies, some dropping out and back in every frame, and
// some far away or touching edge to edge, against every pair tested directly.
TEST_F(TriggerTest, BroadPhaseFindsExactlyTheOverlappingPairsIn2D) {
  engine::Engine engine(1);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> place(-6.0f, 6.0f);
  std::uniform_real_distribution<float> size(0.05f, 0.8f);
  std::vector<engine::Collider2D*> colliders;
  std::vector<engine::SceneObject*> bodies;
  for (int i = 0; i < 8; ++i) {
    auto& body = engine.CreateObject("body" + std::to_string(i));
    body.AddComponent<engine::RigidBody2D>();
    body.transform().SetPosition({place(rng), place(rng), 0});
    bodies.push_back(&body);
  }
  for (int i = 0; i < 300; ++i) {
    // One in five under a body, two or more under each.
    engine::SceneObject* parent = i % 5 == 0 ? bodies[static_cast<size_t>(i / 5) % bodies.size()] : nullptr;
    auto& o = engine.CreateObject("shape" + std::to_string(i), parent ? &parent->transform() : nullptr);
    o.transform().SetLocalPosition({place(rng) * (parent ? 0.1f : 1.0f), place(rng) * (parent ? 0.1f : 1.0f), place(rng)});
    o.transform().SetLocalEulerAngles({0, 0, place(rng) * 30});
    engine::Collider2D* c = nullptr;
    if (i % 2 == 0) {
      c = o.AddComponent<engine::CircleCollider2D>(size(rng)).Get();
    } else {
      c = o.AddComponent<engine::BoxCollider2D>(engine::Vector2(size(rng), size(rng)) * 2.0f).Get();
    }
    c->SetTrigger(i % 3 != 0);
    c->SetLayer(i % 4);
    colliders.push_back(c);
  }
  // Two squares edge to edge (touching counts) and one far off the field.
  for (const float x : {20.0f, 21.0f, 500.0f}) {
    auto& o = engine.CreateObject("edge" + std::to_string(static_cast<int>(x)));
    o.transform().SetPosition({x, 0, 0});
    auto c = o.AddComponent<engine::BoxCollider2D>(engine::Vector2(1.0f));
    c->SetTrigger(true);
    colliders.push_back(c.Get());
  }
  auto& layers = engine::PhysicsWorld2D::Of(engine).Layers();
  layers.SetMeet(1, 2, false);
  layers.SetMeet(3, 3, false);
  const auto shareBody = [](const engine::Collider2D& a, const engine::Collider2D& b) {
    const engine::RigidBody2D* ba = a.AttachedBody();
    return ba ? ba == b.AttachedBody() : (!b.AttachedBody() && &a.sceneObject() == &b.sceneObject());
  };

  for (int frame = 0; frame < 10; ++frame) {
    for (size_t i = 0; i < 300; ++i)
      colliders[i]->transform().Translate({place(rng) * 0.04f, place(rng) * 0.04f, 0});
    for (engine::SceneObject* body : bodies) body->transform().Translate({place(rng) * 0.05f, 0, 0});
    for (size_t i = 0; i < 300; ++i) colliders[i]->SetEnabled(i % 7 != static_cast<size_t>(frame) % 7);
    engine.Step(1.0 / 60);
    size_t expected = 0;
    for (size_t i = 0; i < colliders.size(); ++i) {
      for (size_t j = i + 1; j < colliders.size(); ++j) {
        const engine::Collider2D& a = *colliders[i];
        const engine::Collider2D& b = *colliders[j];
        const bool want = (a.IsTrigger() || b.IsTrigger()) && a.Enabled() && b.Enabled() &&
                          layers.Meet(a.Layer(), b.Layer()) && !shareBody(a, b) &&
                          engine::collision::Overlaps(a.WorldShape(), b.WorldShape());
        expected += want ? 1 : 0;
        ASSERT_EQ(engine::PhysicsWorld2D::Of(engine).AreTouching(a, b), want)
            << a.Name() << " / " << b.Name() << " in frame " << frame;
      }
    }
    EXPECT_EQ(engine::PhysicsWorld2D::Of(engine).ContactCount(), expected);
    EXPECT_GT(expected, 100u);
  }
  EXPECT_TRUE(engine::PhysicsWorld2D::Of(engine).AreTouching(*colliders[300], *colliders[301]));
}

// --- a hit heard on both sides ---------------------------------------------------

// Switches its own object off on its first contact, as a thrown weapon does on a hit.
enum class SwitchOff { Deactivate, DisableCollider, Destroy, DeactivateBody };
class HideOnHit : public engine::Component, public engine::TriggerReceiver, public engine::TriggerReceiver2D {
 public:
  explicit HideOnHit(SwitchOff how) : how_(how) {}
  void OnTriggerEntered(engine::Collider&) override { Hide(); }
  void OnTriggerEntered2D(engine::Collider2D&) override { Hide(); }
  int hits = 0;

 private:
  void Hide() {
    ++hits;
    switch (how_) {
      case SwitchOff::Deactivate: sceneObject().SetActive(false); break;
      case SwitchOff::DisableCollider:
        if (auto c = sceneObject().GetComponent<engine::Collider>()) c->SetEnabled(false);
        if (auto c = sceneObject().GetComponent<engine::Collider2D>()) c->SetEnabled(false);
        break;
      case SwitchOff::Destroy: engine().Destroy(sceneObject()); break;
      case SwitchOff::DeactivateBody: transform().Parent()->sceneObject().SetActive(false); break;
    }
  }
  SwitchOff how_;
};

TEST_F(TriggerTest, AHitIsHeardOnBothSidesWhicheverWasMadeFirstAndHoweverTheWeaponHides) {
  struct Case {
    const char* name;
    bool weaponFirst;
    SwitchOff how;
    bool flat;
  };
  const Case cases[] = {
      {"weapon first, deactivates", true, SwitchOff::Deactivate, true},
      {"enemy first, deactivates", false, SwitchOff::Deactivate, true},
      {"weapon first, disables its collider", true, SwitchOff::DisableCollider, true},
      {"enemy first, disables its collider", false, SwitchOff::DisableCollider, true},
      {"weapon first, destroys itself", true, SwitchOff::Destroy, true},
      {"enemy first, destroys itself", false, SwitchOff::Destroy, true},
      {"weapon first, deactivates its body", true, SwitchOff::DeactivateBody, true},
      {"enemy first, deactivates its body", false, SwitchOff::DeactivateBody, true},
      {"3D, weapon first, deactivates", true, SwitchOff::Deactivate, false},
      {"3D, weapon first, disables its collider", true, SwitchOff::DisableCollider, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine engine(1);
    engine::SceneObject* weapon = nullptr;
    engine::SceneObject* enemy = nullptr;
    auto makeWeapon = [&] {
      auto& body = engine.CreateObject("thrower");  // the weapon's body above it
      if (c.flat) body.AddComponent<engine::RigidBody2D>(); else body.AddComponent<engine::RigidBody>();
      weapon = &engine.CreateObject("weapon", &body.transform());
      weapon->transform().SetPosition({5, 0, 0});
      if (c.flat) weapon->AddComponent<engine::CircleCollider2D>(0.1f)->SetTrigger(true);
      else weapon->AddComponent<engine::SphereCollider>(0.1f)->SetTrigger(true);
    };
    auto makeEnemy = [&] {
      enemy = &engine.CreateObject("enemy");
      if (c.flat) enemy->AddComponent<engine::CircleCollider2D>(0.25f);
      else enemy->AddComponent<engine::SphereCollider>(0.25f);
    };
    if (c.weaponFirst) { makeWeapon(); makeEnemy(); } else { makeEnemy(); makeWeapon(); }
    auto& hide = *weapon->AddComponent<HideOnHit>(c.how);
    std::vector<std::string> weaponHeard;  // outlives a weapon that destroys itself
    weapon->AddComponent<ForwardLog>(weaponHeard);  // after the one that hides
    auto& enemyLog = *enemy->AddComponent<ContactLog>();
    engine.Step(1.0 / 60);
    weapon->transform().SetPosition({0.2f, 0, 0});
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);
    const std::string prefix = c.flat ? "enter2D:" : "enter:";
    if (c.how != SwitchOff::Destroy) {
      EXPECT_EQ(hide.hits, 1);
    }
    EXPECT_EQ(enemyLog.events, (std::vector<std::string>{prefix + "weapon"}));
    EXPECT_EQ(weaponHeard, (std::vector<std::string>{prefix + "enemy"}))
        << "the weapon's later components hear the pair it was found in";
    EXPECT_EQ(engine::PhysicsWorld::Of(engine).ContactCount() + engine::PhysicsWorld2D::Of(engine).ContactCount(), 0u);
  }
}

// --- continuous colliders -----------------------------------------------------------

// A small fast weapon crossing an enemy within one step, at several speeds and
// shapes: with the sweep it is an enter there and the exit in the next step.
TEST_F(TriggerTest, AContinuousColliderCrossingAnotherWithinOneStepEntersAndThenExits) {
  enum class Shape { Sphere, Capsule, Box, Circle, Box2D };
  struct Case {
    const char* name;
    Shape shape;
    float perStep;  // distance covered in one step, well over the two sizes
    float behind;   // how far short of half a step before the enemy it starts
  };
  const Case cases[] = {
      {"sphere", Shape::Sphere, 1.5f, 0.2f},   {"sphere, very fast", Shape::Sphere, 40.0f, 0.2f},
      {"capsule", Shape::Capsule, 1.5f, 0.2f}, {"box", Shape::Box, 1.5f, 0.2f},
      {"circle", Shape::Circle, 1.5f, 0.2f},   {"spinning 2D box", Shape::Box2D, 1.5f, 0.2f},
      // Thin and far in one step: coarse poses would fall on either side of the enemy.
      {"spinning 2D box, very fast", Shape::Box2D, 80.0f, 0.625f},
  };
  for (const Case& c : cases) {
    for (bool continuous : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (continuous ? ", continuous" : ", discrete"));
      engine::Engine engine(1);
      const bool flat = c.shape == Shape::Circle || c.shape == Shape::Box2D;
      auto& enemy = engine.CreateObject("enemy");
      enemy.transform().SetPosition({0, 0.05f, 0});
      if (flat) enemy.AddComponent<engine::CircleCollider2D>(0.25f);
      else enemy.AddComponent<engine::SphereCollider>(0.25f);
      auto& enemyLog = *enemy.AddComponent<ContactLog>();
      auto& weapon = engine.CreateObject("weapon");
      weapon.transform().SetPosition({-0.5f * c.perStep - c.behind, 0, 0});  // steps straddle the enemy
      switch (c.shape) {
        case Shape::Sphere: weapon.AddComponent<engine::SphereCollider>(0.1f); break;
        case Shape::Capsule: weapon.AddComponent<engine::CapsuleCollider>(0.05f, 0.3f); break;
        case Shape::Box: weapon.AddComponent<engine::BoxCollider>(Vector3(0.2f)); break;
        case Shape::Circle: weapon.AddComponent<engine::CircleCollider2D>(0.1f); break;
        case Shape::Box2D: weapon.AddComponent<engine::BoxCollider2D>(engine::Vector2(0.3f, 0.1f)); break;
      }
      if (auto w = weapon.GetComponent<engine::Collider>()) w->SetTrigger(true), w->SetContinuous(continuous);
      if (auto w = weapon.GetComponent<engine::Collider2D>()) w->SetTrigger(true), w->SetContinuous(continuous);
      std::vector<size_t> heardAfter;
      for (int step = 0; step < 4; ++step) {
        engine.Step(1.0 / 60);
        heardAfter.push_back(enemyLog.events.size());
        weapon.transform().Translate({c.perStep, 0, 0});
        weapon.transform().Rotate({0, 0, 50});  // spinning as it flies
      }
      if (!continuous) {
        EXPECT_TRUE(enemyLog.events.empty()) << "without the sweep it passes through";
        continue;
      }
      const std::string suffix = flat ? "2D:weapon" : ":weapon";
      EXPECT_EQ(enemyLog.events, (std::vector<std::string>{"enter" + suffix, "exit" + suffix}));
      EXPECT_EQ(heardAfter, (std::vector<size_t>{0, 1, 2, 2})) << "the enter in the crossing step, the exit next";
    }
  }
}

TEST_F(TriggerTest, AContinuousColliderJustEnabledDoesNotSweepFromWhereItWas) {
  auto& enemy = Object("enemy", {0, 0, 0});
  enemy.AddComponent<engine::CircleCollider2D>(0.25f);
  auto& enemyLog = *enemy.AddComponent<ContactLog>();
  auto& weapon = Object("weapon", {-5, 0, 0});
  auto& blade = *weapon.AddComponent<engine::CircleCollider2D>(0.1f);
  blade.SetTrigger(true);
  blade.SetContinuous(true);
  Step();
  // Back to the pool and out again on the far side, as a pooled weapon is.
  weapon.SetActive(false);
  Step();
  weapon.transform().SetPosition({5, 0, 0});
  weapon.SetActive(true);
  Step();
  EXPECT_TRUE(enemyLog.events.empty());
}

// A blade crossing two enemies in one step meets the nearer first, whatever
// the order they were made in, and hides on that hit: the second hears nothing.
TEST_F(TriggerTest, ABladeSweepingTwoEnemiesHitsTheFirstOnItsPathOnly) {
  for (bool farMadeFirst : {false, true}) {
    SCOPED_TRACE(farMadeFirst ? "far enemy made first" : "near enemy made first");
    engine::Engine engine(1);
    auto enemyAt = [&](const char* name, float x) {
      auto& e = engine.CreateObject(name);
      e.transform().SetPosition({x, 0, 0});
      e.AddComponent<engine::CircleCollider2D>(0.25f);
      return e.AddComponent<ContactLog>().Get();
    };
    ContactLog* farLog = farMadeFirst ? enemyAt("far", 1.0f) : nullptr;
    ContactLog* nearLog = enemyAt("near", -1.0f);
    if (!farMadeFirst) farLog = enemyAt("far", 1.0f);
    auto& blade = engine.CreateObject("blade");
    blade.transform().SetPosition({-3, 0, 0});
    auto& c = *blade.AddComponent<engine::CircleCollider2D>(0.1f);
    c.SetTrigger(true);
    c.SetContinuous(true);
    blade.AddComponent<HideOnHit>(SwitchOff::Deactivate);
    engine.Step(1.0 / 60);
    blade.transform().SetPosition({3, 0, 0});
    engine.Step(1.0 / 60);
    EXPECT_EQ(nearLog->events, (std::vector<std::string>{"enter2D:blade"}));
    EXPECT_TRUE(farLog->events.empty());
  }
}

// Writes "<its object>:<the other>" for every 2D enter its object hears.
class NamedLog : public engine::Component, public engine::TriggerReceiver2D {
 public:
  explicit NamedLog(std::vector<std::string>& into) : into_(into) {}
  void OnTriggerEntered2D(engine::Collider2D& other) override { into_.push_back(Name() + ":" + other.Name()); }

 private:
  std::vector<std::string>& into_;
};

// Blades sweeping both ways through a row of enemies in one step, many enters
// at once: every enter is heard in the order of first touch along the sweeps,
// ties by the order the colliders were enabled in, and nothing more is heard
// of a collider once it has switched itself off (the even blades on their
// first hit, enemy 6 on its first).
TEST_F(TriggerTest, ACrowdOfEntersIsHeardInTouchOrderAndNothingAfterAHit) {
  constexpr int kEnemies = 10, kBlades = 6;
  std::vector<std::string> heard;
  for (int i = 0; i < kEnemies; ++i) {
    auto& enemy = Object("E" + std::to_string(i), {static_cast<float>(i), 0, 0});
    enemy.AddComponent<engine::CircleCollider2D>(0.3f);
    enemy.AddComponent<NamedLog>(heard);
    if (i == 6) enemy.AddComponent<HideOnHit>(SwitchOff::DisableCollider);
  }
  // Odd blades go right to left; their touch times fall between those of the others.
  auto startOf = [](int b) { return b % 2 ? 11.25f : -1.0f; };
  auto endOf = [](int b) { return b % 2 ? -1.25f : 11.0f; };
  std::vector<engine::SceneObject*> blades;
  for (int b = 0; b < kBlades; ++b) {
    blades.push_back(&Object("B" + std::to_string(b), {startOf(b), 0, 0}));
    auto& c = WithCollider<engine::CircleCollider2D>(*blades.back(), true, 0.1f);
    c.SetContinuous(true);
    c.SetLayer(1);
    if (b % 2 == 0) blades.back()->AddComponent<HideOnHit>(SwitchOff::Deactivate);
  }
  engine::PhysicsWorld2D::Of(engine_).Layers().SetMeet(1, 1, false);
  Step();
  ASSERT_TRUE(heard.empty());
  for (int b = 0; b < kBlades; ++b) blades[b]->transform().SetPosition({endOf(b), 0, 0});
  Step();

  struct Touch {
    float time;
    int enemy, blade;  // enemies were enabled first, the blades in their order
  };
  std::vector<Touch> touches;
  for (int i = 0; i < kEnemies; ++i) {
    for (int b = 0; b < kBlades; ++b) {
      const float from = startOf(b), to = endOf(b), x = static_cast<float>(i);
      const float at = from < to ? x - 0.4f : x + 0.4f;  // where the two first touch
      touches.push_back({(at - from) / (to - from), i, b});
    }
  }
  std::sort(touches.begin(), touches.end(), [](const Touch& l, const Touch& r) {
    return std::tie(l.time, l.enemy, l.blade) < std::tie(r.time, r.enemy, r.blade);
  });
  std::vector<std::string> expected;
  std::vector<bool> enemyGone(kEnemies), bladeGone(kBlades);
  for (const Touch& t : touches) {
    if (enemyGone[t.enemy] || bladeGone[t.blade]) continue;
    expected.push_back("E" + std::to_string(t.enemy) + ":B" + std::to_string(t.blade));
    bladeGone[t.blade] = t.blade % 2 == 0;
    enemyGone[t.enemy] = t.enemy == 6;
  }
  EXPECT_EQ(heard, expected);
  EXPECT_GT(expected.size(), 24u) << "enough enters to be more than one short list";
}

// --- the body above a collider -------------------------------------------------------

// Two triggers under one body never pair; once the body is gone they are two
// objects of their own, and their overlap is a contact like any other.
TEST_F(TriggerTest, CollidersThatSharedABodyPairOnceItIsGone) {
  for (bool twoD : {false, true}) {
    SCOPED_TRACE(twoD ? "2D" : "3D");
    engine::Engine engine(1);
    auto& root = engine.CreateObject("root");
    engine::Component* body = twoD ? static_cast<engine::Component*>(root.AddComponent<engine::RigidBody2D>().Get())
                                   : root.AddComponent<engine::RigidBody>().Get();
    std::vector<ContactLog*> logs;
    for (const char* name : {"left", "right"}) {
      auto& part = engine.CreateObject(name, &root.transform());
      part.transform().SetLocalPosition({name[0] == 'l' ? -0.2f : 0.2f, 0, 0});
      if (twoD) {
        part.AddComponent<engine::CircleCollider2D>(0.5f)->SetTrigger(true);
      } else {
        part.AddComponent<engine::SphereCollider>(0.5f)->SetTrigger(true);
      }
      logs.push_back(part.AddComponent<ContactLog>().Get());
    }
    engine.RunFrames(2);
    EXPECT_TRUE(logs[0]->events.empty());
    engine.Destroy(*body);
    engine.RunFrames(2);
    const std::string enter = twoD ? "enter2D:" : "enter:";
    EXPECT_EQ(logs[0]->events, (std::vector<std::string>{enter + "right"}));
    EXPECT_EQ(logs[1]->events, (std::vector<std::string>{enter + "left"}));
  }
}

TEST_F(TriggerTest, TheBodyThatHearsFollowsReparentingAndBodiesComingAndGoing) {
  auto& probe = Object("probe", {5, 0, 0});
  WithCollider<engine::SphereCollider>(probe, true, 0.5f);
  auto& arm = Object("arm");
  auto& armLog = *arm.AddComponent<ContactLog>();
  auto& hand = Object("hand", Vector3(0), &arm);
  WithCollider<engine::SphereCollider>(hand, false, 0.3f);
  auto& other = Object("other", {0, 3, 0});
  other.AddComponent<engine::RigidBody>();
  auto& otherLog = *other.AddComponent<ContactLog>();
  auto touch = [&] {
    probe.transform().SetPosition(hand.transform().Position());
    Step();
    probe.transform().SetPosition({5, 0, 0});
    Step();
  };
  touch();
  EXPECT_TRUE(armLog.events.empty()) << "no body yet: only the hand hears";

  auto& body = *arm.AddComponent<engine::RigidBody>();
  touch();
  EXPECT_EQ(armLog.events, (std::vector<std::string>{"enter:probe", "exit:probe"}));

  hand.transform().SetParent(&other.transform());
  touch();
  EXPECT_EQ(armLog.events.size(), 2u) << "moved away from the arm's body";
  EXPECT_EQ(otherLog.events, (std::vector<std::string>{"enter:probe", "exit:probe"}));

  // Under one body with the probe, the two no longer pair.
  probe.transform().SetParent(&other.transform());
  touch();
  EXPECT_EQ(otherLog.events.size(), 2u);

  hand.transform().SetParent(&arm.transform());
  probe.transform().SetParent(nullptr);
  engine_.Destroy(body);
  Step();
  touch();
  EXPECT_EQ(armLog.events.size(), 2u) << "the arm's body is gone";
}

}  // namespace

namespace {

// Two overlapping triggers, one on each layer.
struct LayerCase {
  const char* name;
  int first, second;
  std::vector<std::pair<int, int>> apart;  // layer pairs set not to meet
  bool meet;
};

}  // namespace

TEST_F(TriggerTest, CollidersOnLayersThatDoNotMeetNeverPair) {
  const LayerCase cases[] = {
      {"all layers meet unless set", 0, 5, {}, true},
      {"set apart", 3, 5, {{3, 5}}, false},
      {"set apart the other way round", 3, 5, {{5, 3}}, false},
      {"a layer kept from itself", 7, 7, {{7, 7}}, false},
      {"others set apart do not matter", 3, 5, {{3, 3}, {5, 5}, {3, 4}}, true},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine engine(1);
    auto& a = engine.CreateObject("a");
    auto& ca = *a.AddComponent<engine::SphereCollider>(0.5f);
    ca.SetTrigger(true);
    ca.SetLayer(c.first);
    auto log = a.AddComponent<ContactLog>();
    auto& b = engine.CreateObject("b");
    b.transform().SetPosition({0.5f, 0, 0});
    auto& cb = *b.AddComponent<engine::SphereCollider>(0.5f);
    cb.SetLayer(c.second);
    auto& a2 = engine.CreateObject("a2");
    auto& ca2 = *a2.AddComponent<engine::CircleCollider2D>(0.5f);
    ca2.SetTrigger(true);
    ca2.SetLayer(c.first);
    auto log2 = a2.AddComponent<ContactLog>();
    auto& b2 = engine.CreateObject("b2");
    b2.transform().SetPosition({0.5f, 0, 0});
    b2.AddComponent<engine::CircleCollider2D>(0.5f)->SetLayer(c.second);
    for (const auto& [x, y] : c.apart) {
      engine::PhysicsWorld::Of(engine).Layers().SetMeet(x, y, false);
      engine::PhysicsWorld2D::Of(engine).Layers().SetMeet(x, y, false);
    }
    engine.Step(1.0 / 60);
    EXPECT_EQ(log->Count("enter:b"), c.meet ? 1 : 0);
    EXPECT_EQ(log2->Count("enter2D:b2"), c.meet ? 1 : 0);
    // Queries see every layer.
    EXPECT_EQ(engine::PhysicsWorld2D::Of(engine).OverlapCircle({0.25f, 0}, 0.1f).size(), 2u);
  }
}

TEST_F(TriggerTest, ChangingALayerOrTheFilterEndsOrStartsTheContactAtTheNextStep) {
  auto& a = Object("a");
  auto& ca = WithCollider<engine::SphereCollider>(a, true, 0.5f);
  auto log = a.AddComponent<ContactLog>();
  auto& b = Object("b", {0.5f, 0, 0});
  auto& cb = WithCollider<engine::SphereCollider>(b, false, 0.5f);
  auto& layers = engine::PhysicsWorld::Of(engine_).Layers();
  layers.SetMeet(1, 2, false);
  Step();
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter:b"}));
  cb.SetLayer(2);
  ca.SetLayer(1);
  Step();
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter:b", "exit:b"}));
  layers.SetMeet(1, 2, true);
  Step();
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter:b", "exit:b", "enter:b"}));
  layers.SetMeet(2, 1, false);
  Step(3);
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter:b", "exit:b", "enter:b", "exit:b"}));
  EXPECT_THROW(ca.SetLayer(32), std::out_of_range);
  EXPECT_THROW(layers.SetMeet(-1, 0, true), std::out_of_range);
  EXPECT_EQ(ca.Layer(), 1);
}

// A row of touching spheres that stand still and one that moves: the still
// ones are filed once, and a step tests only the pairs of the one that moved.
TEST_F(TriggerTest, StillShapesStayFiledAndOnlyThePairsOfAMovedOneAreTested) {
  std::vector<engine::SceneObject*> row;
  for (int i = 0; i < 40; ++i) {
    row.push_back(&Object("sphere", {0.9f * static_cast<float>(i), 0, 0}));
    WithCollider<engine::SphereCollider>(*row.back(), true, 0.5f);
  }
  const auto& world = engine::PhysicsWorld::Of(engine_);
  Step();
  EXPECT_EQ(world.LastStepCounts().refiled, 40u);
  EXPECT_EQ(world.ContactCount(), 39u);
  Step();
  EXPECT_EQ(world.LastStepCounts().refiled, 0u);
  EXPECT_EQ(world.LastStepCounts().pairTests, 0u);
  EXPECT_EQ(world.ContactCount(), 39u);

  // A nudge within its box: no refiling, its two pairs tested, contacts as they were.
  engine::SceneObject& mover = *row[20];
  mover.transform().Translate({0.01f, 0, 0});
  Step();
  EXPECT_EQ(world.LastStepCounts().refiled, 0u);
  EXPECT_EQ(world.LastStepCounts().pairTests, 2u);
  EXPECT_EQ(world.ContactCount(), 39u);

  // Away from the row: filed again, its two contacts end, and then nothing more to test.
  mover.transform().Translate({0, 5, 0});
  Step();
  EXPECT_EQ(world.LastStepCounts().refiled, 1u);
  EXPECT_EQ(world.LastStepCounts().exits, 2u);
  EXPECT_EQ(world.ContactCount(), 37u);
  Step();
  EXPECT_EQ(world.LastStepCounts().pairTests, 0u);
  // And back where it was: both contacts again.
  mover.transform().Translate({0, -5, 0});
  Step();
  EXPECT_EQ(world.LastStepCounts().enters, 2u);
  EXPECT_EQ(world.ContactCount(), 39u);
}

// A gear: the body's own sphere and its teeth, all triggers overlapping one
// another, never make a pair, however the teeth turn; the neighbour's teeth do.
TEST_F(TriggerTest, CollidersUnderOneBodyNeverPairEvenAsTheyTurn) {
  auto build = [&](const char* name, float x) -> engine::SceneObject& {
    auto& gear = Object(name, {x, 0, 0});
    gear.AddComponent<engine::RigidBody>();
    WithCollider<engine::SphereCollider>(gear, true, 0.5f);
    auto& spinner = Object("body", Vector3(0), &gear);
    for (int t = 0; t < 8; ++t) {
      const float angle = 2.0f * engine::kPi * static_cast<float>(t) / 8.0f;
      auto& tooth = Object("tooth", {0.5f * std::cos(angle), 0.5f * std::sin(angle), 0}, &spinner);
      WithCollider<engine::SphereCollider>(tooth, true, 0.2f);
    }
    return spinner;
  };
  engine::SceneObject& spinner = build("one", 0.0f);
  Step(3);
  const auto& world = engine::PhysicsWorld::Of(engine_);
  EXPECT_EQ(world.LastStepCounts().pairs, 0u);
  EXPECT_EQ(world.ContactCount(), 0u);
  for (int i = 0; i < 30; ++i) {
    spinner.transform().SetLocalEulerAngles({0, 0, 3.0f * static_cast<float>(i)});
    Step();
    ASSERT_EQ(world.LastStepCounts().pairs, 0u);
  }
  build("two", 1.3f);
  Step();
  EXPECT_GT(world.ContactCount(), 0u);
  EXPECT_EQ(world.LastStepCounts().enters, world.ContactCount());
}
