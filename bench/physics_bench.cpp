// Trigger detection per frame for 1,000 and 10,000 moving shapes: our 3D
// spheres against a btCollisionWorld (Bullet) and our 2D circles against a
// b2World with sensor fixtures (Box2D 2.4), all on the same motion.
//
// Every shape is a trigger of radius 0.5 drifting on its own small loop; the
// field is sized so that each touches about one other at a time, and pairs
// keep starting and ending. Each frame writes the new positions into the
// library and runs its detection; for Bullet, which has no enter and exit
// calls, the frame also compares the touching pairs with the last frame's.
// Our frame is a whole engine frame. Goal: at most 1.0 x the peer's time and
// no heap allocation per frame once the motion is steady (allocs_per_frame).
// The ratios are printed at the end of the run.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "ratio_reporter.hpp"
#include "engine/core.hpp"
#include "engine/physics.hpp"
#include "engine/physics2d.hpp"

namespace {

constexpr int kLoopFrames = 120;  // the motion repeats every two seconds
constexpr float kRadius = 0.5f;

// Positions of every shape in every frame of the loop, made once per size.
struct Motion {
  int count = 0;
  std::vector<engine::Vector3> positions;  // frame-major
  const engine::Vector3* Frame(int64_t frame) const {
    return positions.data() + static_cast<size_t>(frame % kLoopFrames) * static_cast<size_t>(count);
  }
};

const Motion& MotionFor(int count, bool flat) {
  static std::map<std::pair<int, bool>, Motion> made;
  Motion& m = made[{count, flat}];
  if (m.count) return m;
  m.count = count;
  // About one neighbour within touching distance (1) at a time.
  const double side = flat ? std::sqrt(engine::kPi * count) : std::cbrt(4.18879 * count);
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> place(0.0f, static_cast<float>(side));
  std::uniform_real_distribution<float> phase(0.0f, 2.0f * engine::kPi);
  std::vector<engine::Vector3> base(static_cast<size_t>(count)), phases(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    base[static_cast<size_t>(i)] = {place(rng), place(rng), flat ? 0.0f : place(rng)};
    phases[static_cast<size_t>(i)] = {phase(rng), phase(rng), phase(rng)};
  }
  m.positions.resize(static_cast<size_t>(count) * kLoopFrames);
  for (int f = 0; f < kLoopFrames; ++f) {
    const float t = 2.0f * engine::kPi * static_cast<float>(f) / kLoopFrames;
    for (int i = 0; i < count; ++i) {
      const auto& b = base[static_cast<size_t>(i)];
      const auto& p = phases[static_cast<size_t>(i)];
      m.positions[static_cast<size_t>(f * count + i)] = {
          b.x + 1.5f * std::sin(t + p.x), b.y + 1.5f * std::sin(t + p.y),
          flat ? 0.0f : b.z + 1.5f * std::sin(t + p.z)};
    }
  }
  return m;
}


struct Tally {
  uint64_t enters = 0;
  uint64_t exits = 0;
};
Tally g_tally;

// Hears the contacts of one shape; each pair reaches both of its shapes.
class ContactCounter : public engine::Component {
 public:
  ContactCounter() { receivesFrameCalls_ = false; }
  void OnTriggerEntered(engine::Collider&) override { ++g_tally.enters; }
  void OnTriggerExited(engine::Collider&) override { ++g_tally.exits; }
  void OnTriggerEntered2D(engine::Collider2D&) override { ++g_tally.enters; }
  void OnTriggerExited2D(engine::Collider2D&) override { ++g_tally.exits; }
};

void Report(benchmark::State& state, uint64_t allocsBefore, Tally before, double callsPerPair) {
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocationCount() - allocsBefore) / frames;
  state.counters["enters_per_frame"] =
      static_cast<double>(g_tally.enters - before.enters) / callsPerPair / frames;
  state.counters["exits_per_frame"] =
      static_cast<double>(g_tally.exits - before.exits) / callsPerPair / frames;
}

// --- ours ---------------------------------------------------------------------------

template <typename ColliderT>
void RunOurs(benchmark::State& state, bool flat) {
  const int count = static_cast<int>(state.range(0));
  const Motion& motion = MotionFor(count, flat);
  engine::Engine e(1);
  std::vector<engine::Transform*> transforms;
  for (int i = 0; i < count; ++i) {
    auto& o = e.CreateObject("shape");
    o.AddComponent<ColliderT>(kRadius)->SetTrigger(true);
    o.AddComponent<ContactCounter>();
    transforms.push_back(&o.transform());
  }
  int64_t frame = 0;
  auto step = [&] {
    const engine::Vector3* p = motion.Frame(frame++);
    for (int i = 0; i < count; ++i) transforms[static_cast<size_t>(i)]->SetPosition(p[i]);
    e.Step(1.0 / 60.0);
  };
  for (int i = 0; i < kLoopFrames + 2; ++i) step();  // a whole loop: every buffer at its size
  const uint64_t allocs = bench::AllocationCount();
  const Tally before = g_tally;
  for (auto _ : state) step();
  Report(state, allocs, before, 2.0);
}

void BM_Ours3D(benchmark::State& state) { RunOurs<engine::SphereCollider>(state, false); }
void BM_Ours2D(benchmark::State& state) { RunOurs<engine::CircleCollider2D>(state, true); }

// --- Bullet -------------------------------------------------------------------------

void BM_Bullet3D(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Motion& motion = MotionFor(count, false);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  btSphereShape shape(kRadius);
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  for (int i = 0; i < count; ++i) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(&shape);
    o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    o->setUserIndex(i);
    const engine::Vector3& p = motion.Frame(0)[i];
    o->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
    world.addCollisionObject(o.get());
    objects.push_back(std::move(o));
  }
  std::vector<uint64_t> touching, previous;
  int64_t frame = 0;
  auto step = [&] {
    const engine::Vector3* p = motion.Frame(frame++);
    for (int i = 0; i < count; ++i)
      objects[static_cast<size_t>(i)]->getWorldTransform().setOrigin(btVector3(p[i].x, p[i].y, p[i].z));
    world.performDiscreteCollisionDetection();
    // A pair touches when its manifold holds a point at zero or less distance.
    touching.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
      const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
      bool touches = false;
      for (int c = 0; c < manifold->getNumContacts() && !touches; ++c)
        touches = manifold->getContactPoint(c).getDistance() <= 0.0f;
      if (!touches) continue;
      const auto a = static_cast<uint64_t>(manifold->getBody0()->getUserIndex());
      const auto b = static_cast<uint64_t>(manifold->getBody1()->getUserIndex());
      touching.push_back(a < b ? (a << 32 | b) : (b << 32 | a));
    }
    std::sort(touching.begin(), touching.end());
    // Enters are pairs new since the last frame, exits pairs gone since.
    size_t i = 0, j = 0;
    while (i < touching.size() || j < previous.size()) {
      if (j == previous.size() || (i < touching.size() && touching[i] < previous[j])) {
        ++g_tally.enters;
        ++i;
      } else if (i == touching.size() || previous[j] < touching[i]) {
        ++g_tally.exits;
        ++j;
      } else {
        ++i;
        ++j;
      }
    }
    touching.swap(previous);
  };
  for (int i = 0; i < kLoopFrames + 2; ++i) step();
  const uint64_t allocs = bench::AllocationCount();
  const Tally before = g_tally;
  for (auto _ : state) step();
  Report(state, allocs, before, 1.0);
  for (auto& o : objects) world.removeCollisionObject(o.get());
}

// --- Box2D --------------------------------------------------------------------------

class SensorListener : public b2ContactListener {
 public:
  void BeginContact(b2Contact*) override { ++g_tally.enters; }
  void EndContact(b2Contact*) override { ++g_tally.exits; }
};

void BM_Box2D2D(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Motion& motion = MotionFor(count, true);
  b2World world(b2Vec2(0.0f, 0.0f));
  // Sensor contacts are only kept up between awake bodies, one of them dynamic.
  world.SetAllowSleeping(false);
  SensorListener listener;
  world.SetContactListener(&listener);
  b2CircleShape circle;
  circle.m_radius = kRadius;
  std::vector<b2Body*> bodies;
  for (int i = 0; i < count; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.fixedRotation = true;
    const engine::Vector3& p = motion.Frame(0)[i];
    def.position.Set(p.x, p.y);
    b2Body* body = world.CreateBody(&def);
    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.isSensor = true;
    body->CreateFixture(&fixture);
    bodies.push_back(body);
  }
  int64_t frame = 0;
  auto step = [&] {
    const engine::Vector3* p = motion.Frame(frame++);
    for (int i = 0; i < count; ++i) bodies[static_cast<size_t>(i)]->SetTransform(b2Vec2(p[i].x, p[i].y), 0.0f);
    world.Step(1.0f / 60.0f, 1, 1);
  };
  for (int i = 0; i < kLoopFrames + 2; ++i) step();
  const uint64_t allocs = bench::AllocationCount();
  const Tally before = g_tally;
  for (auto _ : state) step();
  Report(state, allocs, before, 1.0);
}

BENCHMARK(BM_Ours3D)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bullet3D)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours2D)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Box2D2D)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nTime per frame, ours / peer's (goal: at most 1.0):\n");
  const struct {
    const char* ours;
    const char* peer;
    const char* label;
  } pairs[] = {{"BM_Ours3D", "BM_Bullet3D", "3D spheres vs Bullet"},
               {"BM_Ours2D", "BM_Box2D2D", "2D circles vs Box2D"}};
  for (const auto& p : pairs) {
    for (const char* n : {"1000", "10000"}) {
      const std::string ours = std::string(p.ours) + "/" + n;
      const std::string peer = std::string(p.peer) + "/" + n;
      reporter.PrintRatio(std::string(p.label) + ", " + n + " shapes", ours, peer);
    }
  }
  benchmark::Shutdown();
  return 0;
}
