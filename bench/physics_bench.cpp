// Trigger detection per frame for 1,000, 10,000 and 50,000 moving shapes: our
// 3D spheres against Bullet and our 2D circles against Box2D 2.4, all on the
// same motion, in three size mixes:
//
//   uniform   every shape radius 0.5;
//   mixed     one shape in twenty radius 5, the rest radius 0.25;
//   fewhuge   radius 0.5, plus eight shapes of radius 50 far from the field.
//
// Every shape is a trigger drifting on its own small loop; the field is sized
// so that a shape of radius 0.5 touches about one other at a time, and pairs
// keep starting and ending. Each frame writes the new positions into the
// library and runs its detection. Our frame is a whole engine frame.
//
// Peers, each doing the same work (enters and exits of touching pairs):
//   Bullet      btCollisionWorld: broad phase, collision algorithms and
//               manifolds; enters and exits from the manifolds.
//   BulletBroad the dynamic-tree broad phase alone, then an exact sphere test
//               on each pair it keeps; enters and exits by comparison.
//   Box2D       b2World::Step with sensors (includes its solver and
//               continuous step).
//   Box2DNoSolver the same world stepped with a zero time step: broad phase
//               and sensor narrow phase only, with its own begin and end calls.
// The fair peers are BulletBroad and Box2DNoSolver. The peers are the Debian
// packages as installed (see the report printed at the end).
//
// Queries: a ray and a circle overlap against the 10,000-shape field, with
// their heap allocations per query. Goal: at most 0.5 x the fair peer's time
// and no heap allocation per frame or per query once the motion is steady.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <chrono>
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
// A slow case still reaches its steady state, but warming up stops after this.
constexpr double kMaxWarmUpSeconds = 3.0;

enum class Mix { Uniform, Mixed, FewHuge };
const char* const kMixNames[] = {"uniform", "mixed", "fewhuge"};
constexpr int kHugeCount = 8;

// Positions of every shape in every frame of the loop, and each shape's radius.
struct Motion {
  int count = 0;
  std::vector<float> radii;
  std::vector<engine::Vector3> positions;  // frame-major
  const engine::Vector3* Frame(int64_t frame) const {
    return positions.data() + static_cast<size_t>(frame % kLoopFrames) * static_cast<size_t>(count);
  }
};

const Motion& MotionFor(int count, bool flat, Mix mix) {
  static std::map<std::tuple<int, bool, Mix>, Motion> made;
  Motion& m = made[{count, flat, mix}];
  if (m.count) return m;
  const int huge = mix == Mix::FewHuge ? kHugeCount : 0;
  m.count = count + huge;
  // About one neighbour within touching distance (1) at a time.
  const double side = flat ? std::sqrt(engine::kPi * count) : std::cbrt(4.18879 * count);
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> place(0.0f, static_cast<float>(side));
  std::uniform_real_distribution<float> phase(0.0f, 2.0f * engine::kPi);
  const size_t n = static_cast<size_t>(m.count);
  std::vector<engine::Vector3> base(n), phases(n);
  m.radii.assign(n, 0.5f);
  for (size_t i = 0; i < n; ++i) {
    base[i] = {place(rng), place(rng), flat ? 0.0f : place(rng)};
    phases[i] = {phase(rng), phase(rng), phase(rng)};
    if (mix == Mix::Mixed) m.radii[i] = i % 20 == 0 ? 5.0f : 0.25f;
    if (i >= static_cast<size_t>(count)) {
      // Far off the field, well apart: they skew the sizes and touch nothing.
      m.radii[i] = 50.0f;
      const float k = static_cast<float>(i - static_cast<size_t>(count));
      base[i] = {static_cast<float>(side) + 200.0f + 150.0f * k, -300.0f, flat ? 0.0f : -300.0f};
    }
  }
  m.positions.resize(n * kLoopFrames);
  for (int f = 0; f < kLoopFrames; ++f) {
    const float t = 2.0f * engine::kPi * static_cast<float>(f) / kLoopFrames;
    for (size_t i = 0; i < n; ++i) {
      const auto& b = base[i];
      const auto& p = phases[i];
      m.positions[static_cast<size_t>(f) * n + i] = {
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
class ContactCounter : public engine::Component, public engine::TriggerReceiver, public engine::TriggerReceiver2D {
 public:
  ContactCounter() { receivesFrameCalls_ = false; }
  void OnTriggerEntered(engine::Collider&) override { ++g_tally.enters; }
  void OnTriggerExited(engine::Collider&) override { ++g_tally.exits; }
  void OnTriggerEntered2D(engine::Collider2D&) override { ++g_tally.enters; }
  void OnTriggerExited2D(engine::Collider2D&) override { ++g_tally.exits; }
};

// Runs a whole loop of frames (every buffer at its size), or as much of one as
// the time limit allows.
template <typename Step>
void WarmUp(Step&& step) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kLoopFrames + 2; ++i) {
    step();
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
        kMaxWarmUpSeconds)
      break;
  }
}

// Warms up, then times `step` frame by frame and reports the allocations and
// the enters and exits per frame (`callsPerPair` calls count one pair).
template <typename Step>
void Measure(benchmark::State& state, Step&& step, double callsPerPair) {
  WarmUp(step);
  const uint64_t allocsBefore = bench::AllocationCount();
  const Tally before = g_tally;
  for (auto _ : state) step();
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocationCount() - allocsBefore) / frames;
  state.counters["enters_per_frame"] =
      static_cast<double>(g_tally.enters - before.enters) / callsPerPair / frames;
  state.counters["exits_per_frame"] =
      static_cast<double>(g_tally.exits - before.exits) / callsPerPair / frames;
}

// Counts enters and exits between the sorted touching pairs of this frame and the last.
void CountChanges(std::vector<uint64_t>& touching, std::vector<uint64_t>& previous) {
  std::sort(touching.begin(), touching.end());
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
}

uint64_t PairKey(uint64_t a, uint64_t b) { return a < b ? (a << 32 | b) : (b << 32 | a); }

// --- ours ---------------------------------------------------------------------------

template <typename ColliderT>
void RunOurs(benchmark::State& state, int count, Mix mix) {
  constexpr bool flat = std::is_base_of_v<engine::Collider2D, ColliderT>;
  const Motion& motion = MotionFor(count, flat, mix);
  engine::Engine e(1);
  std::vector<engine::Transform*> transforms;
  for (int i = 0; i < motion.count; ++i) {
    auto& o = e.CreateObject("shape");
    o.AddComponent<ColliderT>(motion.radii[static_cast<size_t>(i)])->SetTrigger(true);
    o.AddComponent<ContactCounter>();
    transforms.push_back(&o.transform());
  }
  int64_t frame = 0;
  auto step = [&] {
    const engine::Vector3* p = motion.Frame(frame++);
    for (int i = 0; i < motion.count; ++i) transforms[static_cast<size_t>(i)]->SetPosition(p[i]);
    e.Step(1.0 / 60.0);
  };
  Measure(state, step, 2.0);
  state.counters["touching"] = static_cast<double>(flat ? engine::PhysicsWorld2D::Of(e).ContactCount() : engine::PhysicsWorld::Of(e).ContactCount());
}

// --- Bullet -------------------------------------------------------------------------

void RunBullet(benchmark::State& state, int count, Mix mix) {
  const Motion& motion = MotionFor(count, false, mix);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  std::map<float, std::unique_ptr<btSphereShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  for (int i = 0; i < motion.count; ++i) {
    const float r = motion.radii[static_cast<size_t>(i)];
    auto& shape = shapes[r];
    if (!shape) shape = std::make_unique<btSphereShape>(r);
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape.get());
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
    for (int i = 0; i < motion.count; ++i)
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
      touching.push_back(PairKey(static_cast<uint64_t>(manifold->getBody0()->getUserIndex()),
                                 static_cast<uint64_t>(manifold->getBody1()->getUserIndex())));
    }
    CountChanges(touching, previous);
  };
  Measure(state, step, 1.0);
  for (auto& o : objects) world.removeCollisionObject(o.get());
}

// The broad phase alone, with the exact sphere test on each pair it keeps.
void RunBulletBroad(benchmark::State& state, int count, Mix mix) {
  const Motion& motion = MotionFor(count, false, mix);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  std::vector<btBroadphaseProxy*> proxies;
  auto aabb = [&](int i, const engine::Vector3& p, btVector3& lo, btVector3& hi) {
    const float r = motion.radii[static_cast<size_t>(i)];
    lo = btVector3(p.x - r, p.y - r, p.z - r);
    hi = btVector3(p.x + r, p.y + r, p.z + r);
  };
  for (int i = 0; i < motion.count; ++i) {
    btVector3 lo, hi;
    aabb(i, motion.Frame(0)[i], lo, hi);
    proxies.push_back(broadphase.createProxy(lo, hi, SPHERE_SHAPE_PROXYTYPE,
                                             reinterpret_cast<void*>(static_cast<intptr_t>(i)),
                                             1, -1, &dispatcher));
  }
  std::vector<uint64_t> touching, previous;
  int64_t frame = 0;
  auto step = [&] {
    const engine::Vector3* p = motion.Frame(frame++);
    for (int i = 0; i < motion.count; ++i) {
      btVector3 lo, hi;
      aabb(i, p[i], lo, hi);
      broadphase.setAabb(proxies[static_cast<size_t>(i)], lo, hi, &dispatcher);
    }
    broadphase.calculateOverlappingPairs(&dispatcher);
    touching.clear();
    btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int k = 0; k < pairs.size(); ++k) {
      const auto a = static_cast<size_t>(reinterpret_cast<intptr_t>(pairs[k].m_pProxy0->m_clientObject));
      const auto b = static_cast<size_t>(reinterpret_cast<intptr_t>(pairs[k].m_pProxy1->m_clientObject));
      const engine::Vector3 d = p[a] - p[b];
      const float reach = motion.radii[a] + motion.radii[b];
      if (glm::dot(d, d) <= reach * reach) touching.push_back(PairKey(a, b));
    }
    CountChanges(touching, previous);
  };
  Measure(state, step, 1.0);
  for (btBroadphaseProxy* proxy : proxies) broadphase.destroyProxy(proxy, &dispatcher);
}

// --- Box2D --------------------------------------------------------------------------

class SensorListener : public b2ContactListener {
 public:
  void BeginContact(b2Contact*) override { ++g_tally.enters; }
  void EndContact(b2Contact*) override { ++g_tally.exits; }
};

// With a zero time step the world finds and updates its contacts (and calls
// the listener) but neither solves nor runs its continuous step.
void RunBox2D(benchmark::State& state, int count, Mix mix, bool solver) {
  const Motion& motion = MotionFor(count, true, mix);
  b2World world(b2Vec2(0.0f, 0.0f));
  // Sensor contacts are only kept up between awake bodies, one of them dynamic.
  world.SetAllowSleeping(false);
  SensorListener listener;
  world.SetContactListener(&listener);
  std::vector<b2Body*> bodies;
  for (int i = 0; i < motion.count; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.fixedRotation = true;
    const engine::Vector3& p = motion.Frame(0)[i];
    def.position.Set(p.x, p.y);
    b2Body* body = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = motion.radii[static_cast<size_t>(i)];
    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.isSensor = true;
    body->CreateFixture(&fixture);
    bodies.push_back(body);
  }
  const float dt = solver ? 1.0f / 60.0f : 0.0f;
  int64_t frame = 0;
  auto step = [&] {
    const engine::Vector3* p = motion.Frame(frame++);
    for (int i = 0; i < motion.count; ++i)
      bodies[static_cast<size_t>(i)]->SetTransform(b2Vec2(p[i].x, p[i].y), 0.0f);
    world.Step(dt, 1, 1);
  };
  Measure(state, step, 1.0);
}

// --- queries ------------------------------------------------------------------------

// Rays across the 3D field and circles over the 2D one, after a step.
void RunQueries(benchmark::State& state, bool rays) {
  const int count = 10000;
  const Motion& motion = MotionFor(count, !rays, Mix::Uniform);
  engine::Engine e(1);
  for (int i = 0; i < motion.count; ++i) {
    auto& o = e.CreateObject("shape");
    o.transform().SetPosition(motion.Frame(0)[i]);
    if (rays)
      o.AddComponent<engine::SphereCollider>(motion.radii[static_cast<size_t>(i)])->SetTrigger(true);
    else
      o.AddComponent<engine::CircleCollider2D>(motion.radii[static_cast<size_t>(i)])->SetTrigger(true);
  }
  e.Step(1.0 / 60.0);
  const float side = static_cast<float>(rays ? std::cbrt(4.18879 * count) : std::sqrt(engine::kPi * count));
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> place(0.0f, side);
  std::vector<engine::Collider2D*> found;
  found.reserve(1024);
  uint64_t hits = 0;
  auto query = [&] {
    if (rays) {
      // From outside the field, towards a random point in it.
      const engine::Vector3 from(-5.0f, place(rng), place(rng));
      const engine::Vector3 to(place(rng), place(rng), place(rng));
      engine::RaycastHit hit;
      hits += engine::PhysicsWorld::Of(e).Raycast({from, glm::normalize(to - from)}, hit) ? 1 : 0;
    } else {
      engine::PhysicsWorld2D::Of(e).OverlapCircle({place(rng), place(rng)}, 2.0f, found);
      hits += found.size();
    }
  };
  for (int i = 0; i < 100; ++i) query();
  const uint64_t allocs = bench::AllocationCount();
  for (auto _ : state) query();
  const double queries = static_cast<double>(state.iterations());
  state.counters["allocs_per_query"] = static_cast<double>(bench::AllocationCount() - allocs) / queries;
  benchmark::DoNotOptimize(hits);
}

const int kCounts[] = {1000, 10000, 50000};

std::string Name(const char* who, Mix mix, int count) {
  return std::string(who) + "/" + kMixNames[static_cast<int>(mix)] + "/" + std::to_string(count);
}

void RegisterAll() {
  for (Mix mix : {Mix::Uniform, Mix::Mixed, Mix::FewHuge}) {
    for (int n : kCounts) {
      auto reg = [&](const char* who, auto run) {
        benchmark::RegisterBenchmark(Name(who, mix, n).c_str(),
                                     [=](benchmark::State& s) { run(s, n, mix); })
            ->Unit(benchmark::kMicrosecond);
      };
      reg("Ours3D", RunOurs<engine::SphereCollider>);
      reg("Bullet", RunBullet);
      reg("BulletBroad", RunBulletBroad);
      reg("Ours2D", RunOurs<engine::CircleCollider2D>);
      reg("Box2D", [](benchmark::State& s, int c, Mix m) { RunBox2D(s, c, m, true); });
      reg("Box2DNoSolver", [](benchmark::State& s, int c, Mix m) { RunBox2D(s, c, m, false); });
    }
  }
  benchmark::RegisterBenchmark("OursRaycast/uniform/10000", [](benchmark::State& s) { RunQueries(s, true); })
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("OursOverlapCircle/uniform/10000",
                               [](benchmark::State& s) { RunQueries(s, false); })
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterAll();
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "\nPeers: the Debian packages as installed (libbullet 3.24 single precision, libbox2d "
      "2.4.1), built with Debian's default flags (-g -O2 -fstack-protector-strong, x86-64 "
      "baseline: SSE2, no AVX; no LTO). Ours: CMake Release (-O3), the same baseline.\n");
  std::printf("\nTime per frame, ours / peer's (goal: at most 0.5 against the fair peer):\n");
  const struct {
    const char* ours;
    const char* peer;
    const char* label;
  } pairs[] = {{"Ours3D", "BulletBroad", "3D vs Bullet broad phase + exact test"},
               {"Ours3D", "Bullet", "3D vs Bullet collision world"},
               {"Ours2D", "Box2DNoSolver", "2D vs Box2D without solver"},
               {"Ours2D", "Box2D", "2D vs Box2D full step"}};
  for (const auto& p : pairs)
    for (Mix mix : {Mix::Uniform, Mix::Mixed, Mix::FewHuge})
      for (int n : kCounts)
        reporter.PrintRatio(std::string(p.label) + ", " + kMixNames[static_cast<int>(mix)] + " " +
                                std::to_string(n),
                            Name(p.ours, mix, n), Name(p.peer, mix, n));
  std::printf("\nOur own time with mixed sizes / uniform (goal: at most 2.0 at 10,000):\n");
  for (const char* ours : {"Ours3D", "Ours2D"})
    for (int n : kCounts)
      reporter.PrintRatio(std::string(ours) + ", mixed / uniform " + std::to_string(n),
                          Name(ours, Mix::Mixed, n), Name(ours, Mix::Uniform, n));
  benchmark::Shutdown();
  return 0;
}
