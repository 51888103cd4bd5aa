#include "demo/demo_scene.hpp"

#include <sstream>

#include "engine/core.hpp"

namespace demo {

namespace {

DemoTally g_tally;

engine::Event g_pulse;  // raised by the spawner on each spawn

// Turns its object about z at a steady rate.
class Spinner : public engine::Component {
 public:
  explicit Spinner(float degreesPerSecond) : speed_(degreesPerSecond) {}
  void OnFrame() override {
    const float step = speed_ * engine::Time::DeltaTime();
    transform().Rotate({0, 0, step});
    g_tally.spinnerDegrees += step;
  }

 private:
  float speed_;
};

// Counts the pulses of the spawner while enabled.
class PulseListener : public engine::Component {
 public:
  void OnEnabled() override { g_pulse.Add(this, &PulseListener::Heard); }
  void OnDisabled() override { g_pulse.Remove(this, &PulseListener::Heard); }
  void Heard() { ++g_tally.eventsHeard; }
};

// A short-lived spark: lives for a second of game time, then destroys itself.
class Spark : public engine::Component {
 public:
  void OnFirstFrame() override { CallAfter(1.0f, &Spark::Expire); }
  void Expire() { engine().Destroy(sceneObject()); }
  void OnDestroyed() override { ++g_tally.destroyed; }
};

engine::Template SparkTemplate() {
  return {"Spark", [](engine::SceneObject& root) {
            root.AddComponent<Spark>();
            root.AddComponent<Spinner>(360.0f);
          }};
}

// Every half second of game time: spawns a spark and raises the pulse.
class Spawner : public engine::Component {
 public:
  void OnFirstFrame() override { StartRoutine(SpawnLoop()); }
  engine::Routine SpawnLoop() {
    const engine::Template spark = SparkTemplate();
    while (true) {
      co_await wait_;
      engine::Instantiate(spark, transform().Position() + engine::Vector3(g_tally.spawned % 5, 0, 0),
                          engine::math::Identity());
      ++g_tally.spawned;
      ++g_tally.eventsRaised;
      g_pulse.Raise();
    }
  }

 private:
  engine::WaitSeconds wait_{0.5f};
};

// Logs once a second and makes a single delayed call after the first.
class Ticker : public engine::Component {
 public:
  void OnCreated() override { CallAfter(1.0f, &Ticker::Once); }
  void OnFirstFrame() override { StartRoutine(Tick()); }
  void Once() { ++g_tally.delayedCalls; }
  engine::Routine Tick() {
    while (true) {
      co_await second_;
      ++g_tally.ticks;
    }
  }

 private:
  engine::WaitSeconds second_{1.0f};
};

}  // namespace

DemoTally& Tally() { return g_tally; }

engine::SceneDefinition DemoScene() {
  return {"Demo", [](engine::Engine& e) {
            g_tally = DemoTally{};
            auto& gear = e.CreateObject("Driving gear");
            gear.AddComponent<Spinner>(180.0f);
            gear.AddComponent<PulseListener>();
            auto& spawner = e.CreateObject("Spawner");
            spawner.transform().SetPosition({-2, 1, 0});
            spawner.AddComponent<Spawner>();
            auto& clock = e.CreateObject("Clock");
            clock.AddComponent<Ticker>();
            clock.AddComponent<PulseListener>();
          }};
}

std::string DescribeTally(const engine::Engine& engine) {
  std::ostringstream out;
  const auto& t = engine.time();
  out << "frames: " << t.FrameCount() << "\n"
      << "game time: " << t.Time() << " s\n"
      << "driving gear turned: " << static_cast<int>(g_tally.spinnerDegrees) << " degrees in all spinners\n"
      << "sparks spawned: " << g_tally.spawned << ", destroyed: " << g_tally.destroyed << "\n"
      << "pulses raised: " << g_tally.eventsRaised << ", heard: " << g_tally.eventsHeard << "\n"
      << "clock ticks: " << g_tally.ticks << ", delayed calls: " << g_tally.delayedCalls << "\n"
      << "objects alive: " << engine.ObjectCount() << "\n";
  return out.str();
}

}  // namespace demo
