/*
 * Runs small components that each exercise one engine feature and add to a shared tally, which
 * DescribeTally prints as text. The scene's build function clears the tally, makes the spinner,
 * spawner and clock, and then the visible world of gears, sprites and interface. The spawner
 * drives a chain: each spark it makes turns, expires and is counted, and each pulse it raises
 * reaches the enabled listeners. The tally and the pulse event are file-wide, so they outlive a
 * scene; the build resets the tally, and listeners take themselves off the event.
 */
#include "demo/demo_scene.hpp"

#include <cmath>
#include <sstream>

#include "engine/audio.hpp"
#include "engine/camera.hpp"
#include "engine/physics.hpp"
#include "engine/tween.hpp"
#include "engine/core.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"

namespace demo {

namespace {

// Written directly by the components below and reset when the demo scene is built.
DemoTally g_tally;

// It outlives the objects that listen to it, so a listener must remove itself before it goes away.
engine::Event g_pulse;  // raised by the spawner on each spawn

// Turns its object about z at a steady rate.
class Spinner : public engine::Component {
 public:
  explicit Spinner(float degreesPerSecond) : speed_(degreesPerSecond) {}
  void OnFrame() override {
    // Scaling by the frame's time keeps the speed independent of the frame rate: at 180 degrees a
    // second, a frame of 0.02 s turns 3.6 degrees.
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
  // Add and Remove must name the same object and method, so that each enabling is undone by the
  // matching disabling.
  void OnEnabled() override { g_pulse.Add(this, &PulseListener::Heard); }
  void OnDisabled() override { g_pulse.Remove(this, &PulseListener::Heard); }
  void Heard() { ++g_tally.eventsHeard; }
};

// A short-lived spark: lives for a second of game time, then destroys itself.
class Spark : public engine::Component {
 public:
  // The second counts from the spark's first frame. With a spawn every half second, about two
  // sparks are alive at a time.
  void OnFirstFrame() override { CallAfter(1.0f, [this] { Expire(); }); }
  void Expire() { engine().Destroy(sceneObject()); }
  // Counted here and not in Expire, so the tally follows the actual destruction and not the
  // request for it.
  void OnDestroyed() override { ++g_tally.destroyed; }
};

// Each spark carries a Spinner too, so sparks add their 360 degrees a second to the same total as
// the driving gear.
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
    // Made once, before the loop, and kept in the routine's frame across its waits.
    const engine::Template spark = SparkTemplate();
    while (true) {
      // The wait comes first, so nothing spawns until half a second has passed.
      co_await wait_;
      // The count is read before it goes up, so the offsets run 0, 1, 2, 3, 4 and start over with
      // the sixth spark.
      engine::Instantiate(spark, transform().Position() + engine::Vector3(g_tally.spawned % 5, 0, 0),
                          engine::math::Identity());
      ++g_tally.spawned;
      // Counted before the raise, so a handler that reads the tally finds this pulse already in
      // it.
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
  // Asked for at creation, apart from the routine that starts on the first frame; it fires once,
  // while the routine goes on.
  void OnCreated() override { CallAfter(1.0f, [this] { Once(); }); }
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


// Turns its object about its axle (local y) at a steady rate.
class GearSpin : public engine::Component {
 public:
  explicit GearSpin(float degreesPerSecond) : speed_(degreesPerSecond) {}
  void OnFrame() override {
    const float step = speed_ * engine::Time::DeltaTime();
    transform().Rotate({0, step, 0});
    // The demo's gear turns at -180, so the size of the step is added; signed, it would cancel the
    // driving Spinner's +180 in the total.
    g_tally.spinnerDegrees += std::abs(step);
  }

 private:
  float speed_;
};

// Turns one 45-degree step each time a tooth of a turning gear touches it.
class TurnByContact : public engine::Component, public engine::TriggerReceiver {
 public:
  void OnTriggerEntered(engine::Collider& other) override {
    // Other colliders are ignored, and so are teeth that belong to this gear itself, which would
    // otherwise turn it by its own parts.
    if (!other.sceneObject().CompareTag("Tooth") || other.transform().IsChildOf(transform())) return;
    ++g_tally.contactSteps;
    // The driver turns 180 degrees a second and has a tooth every 45, so a touch comes each 0.25
    // s, which is also the length of this turn. With linear easing the steps join into a steady
    // rotation; change the speed, tooth count or duration together.
    Tweens(*this)
        .LocalRotateTo(transform().LocalRotation() * engine::math::Euler(0, -45, 0), 0.25f)
        .SetEase(engine::Ease::Linear);
  }
};

// Fills its image over five seconds, again and again.
class FillCycle : public engine::Component {
 public:
  void OnFrame() override {
    // Dividing by 5.0 and taking the remainder by 1 gives the share of the current cycle: at 7 s
    // it is 0.4. An object without an image is left alone.
    if (auto image = GetComponent<engine::Image>())
      image->SetFillAmount(static_cast<float>(std::fmod(engine().time().Time() / 5.0, 1.0)));
  }
};

// Counts the button's clicks on its caption and plays a click.
class ClickCounter : public engine::Component {
 public:
  // Set by the builder after the component is added, so it is not there yet in OnCreated; Clicked
  // checks it before use.
  engine::Ref<engine::TextLabel> caption;
  int clicks = 0;
  void OnCreated() override {
    // The button is looked up once, at creation, so it must be on the object before this component
    // is added.
    if (auto button = GetComponent<engine::Button>()) button->onClick.Add(this, &ClickCounter::Clicked);
  }
  void Clicked() {
    ++clicks;
    ++g_tally.clicks;
    if (caption) caption->SetText("Clicks: " + std::to_string(clicks));
    // The source is looked up at each click, so it may be added before or after this component.
    if (auto sound = GetComponent<engine::AudioSource>()) sound->Play();
  }
};

// The pivot is fixed at the centre, so position places the element's middle: a height of 120 at y
// = -120 from the top spans -60 to -180.
engine::SceneObject& UiElement(engine::Engine& e, const std::string& name, engine::Transform& parent,
                               engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size) {
  auto& o = e.CreateObject(name, &parent);
  o.AddComponent<engine::RectTransform>()->Place(anchor, anchor, {0.5f, 0.5f}, position, size);
  return o;
}

void BuildDemoWorld(engine::Engine& e) {
  auto& camera = e.CreateObject("Main Camera");
  camera.SetTag(engine::Camera::kMainCameraTag);
  camera.transform().SetPosition({0, 0, -10});
  camera.AddComponent<engine::Camera>();

  const auto gearMesh = engine::Mesh::Gear(8, 0.62f, 0.48f, 0.25f, 0.18f);
  const engine::Color colours[] = {{0.95f, 0.62f, 0.15f}, {0.35f, 0.7f, 0.95f}, {0.55f, 0.85f, 0.4f}};
  // The driving gear spins; its eight teeth are trigger volumes that turn the
  // gear beside it a step at each touch. The third gear stands too far off.
  for (int i = 0; i < 3; ++i) {
    auto& gear = e.CreateObject("Gear " + std::to_string(i));
    // The gears stand at x = -1.15, 0 and 1.65; the extra 0.5 is what takes the third out of
    // reach.
    gear.transform().SetPosition({-1.15f + 1.15f * static_cast<float>(i) + (i == 2 ? 0.5f : 0.0f), 0.6f, 0});
    // The middle gear is offset by 22.5 degrees, half of the 45 between eight teeth, so its teeth
    // face the driver's gaps.
    gear.transform().SetRotation(engine::math::Euler(i % 2 ? 22.5f : 0.0f, 90, 270));
    gear.AddComponent<engine::MeshRenderer>(gearMesh, std::make_shared<engine::Material>(colours[i]));
    if (i == 0) {
      gear.AddComponent<GearSpin>(-180.0f);
      gear.AddComponent<engine::RigidBody>();
      for (int t = 0; t < 8; ++t) {
        auto& tooth = e.CreateObject("Tooth " + std::to_string(t), &gear.transform());
        const float a = engine::kPi / 4.0f * static_cast<float>(t);
        // The axle is local y, so the teeth lie on a circle in the x-z plane; tooth 2 is at (0, 0,
        // 0.55). At its nearest, a tooth is 1.15 - 0.55 = 0.6 from the middle gear's centre,
        // within the 0.1 + 0.55 = 0.65 at which the volumes meet.
        tooth.transform().SetLocalPosition({0.55f * std::cos(a), 0, 0.55f * std::sin(a)});
        // TurnByContact compares against this exact tag; without it a touch is ignored.
        tooth.SetTag("Tooth");
        tooth.AddComponent<engine::SphereCollider>(0.1f)->SetTrigger(true);
      }
    } else {
      // One sphere stands for the whole gear. It is smaller than the gap between two passing teeth
      // allows for, so one tooth leaves before the next arrives and each gives its own entry.
      gear.AddComponent<engine::SphereCollider>(0.55f)->SetTrigger(true);
      gear.AddComponent<TurnByContact>();
    }
  }
  auto& coin = e.CreateObject("Coin sprite");
  coin.transform().SetPosition({-1.2f, -1.6f, 0});
  coin.AddComponent<engine::SpriteRenderer>(engine::Sprite::Circle("coin", 64, {1.0f, 0.82f, 0.2f, 1}));
  auto& block = e.CreateObject("Block sprite");
  block.transform().SetPosition({1.2f, -1.6f, 0});
  block.transform().SetRotation(engine::math::Euler(0, 0, 20));
  block.AddComponent<engine::SpriteRenderer>(engine::Sprite::Solid("block", 64, 64, {0.85f, 0.3f, 0.35f, 1}));
  auto& label = e.CreateObject("Label");
  label.transform().SetPosition({0, -0.6f, 0});
  label.AddComponent<engine::TextLabel3D>("3D text", 0.35f);

  auto& canvasObject = e.CreateObject("Canvas");
  canvasObject.AddComponent<engine::RectTransform>();
  canvasObject.AddComponent<engine::Canvas>();
  auto& root = canvasObject.transform();
  auto& title = UiElement(e, "Caption", root, {0.5f, 1.0f}, {0, -120}, {1000, 120});
  title.AddComponent<engine::TextLabel>("Gear Siege", 96.0f);
  auto& barBack = UiElement(e, "Bar back", root, {0.5f, 1.0f}, {0, -260}, {800, 60});
  // Neither bar image takes the pointer, so they cannot catch clicks meant for something else.
  barBack.AddComponent<engine::Image>(nullptr, engine::Color(0.2f, 0.2f, 0.25f, 1))->raycastTarget = false;
  auto& bar = UiElement(e, "Bar", root, {0.5f, 1.0f}, {0, -260}, {800, 60});
  auto fill = bar.AddComponent<engine::Image>(nullptr, engine::Color(0.3f, 0.85f, 0.4f, 1));
  fill->fillMethod = engine::FillMethod::Horizontal;
  fill->raycastTarget = false;
  // Works on the image of its own object, so it belongs on the bar and not on its back.
  bar.AddComponent<FillCycle>();
  auto& button = UiElement(e, "Button", root, {0.5f, 0.0f}, {0, 220}, {600, 180});
  button.AddComponent<engine::Image>(nullptr, engine::Color(0.95f, 0.55f, 0.15f, 1));
  button.AddComponent<engine::Button>();
  button.AddComponent<engine::AudioSource>(
      engine::AudioClip::Tone("click", engine::AudioClip::Wave::Square, 880, 440, 0.08f));
  auto& buttonText = UiElement(e, "Button caption", button.transform(), {0.5f, 0.5f}, {0, 0}, {600, 180});
  auto clickCaption = buttonText.AddComponent<engine::TextLabel>("Clicks: 0", 72.0f);
  // Added after the Button, which ClickCounter looks for on creation; the caption is handed over
  // straight afterwards.
  button.AddComponent<ClickCounter>()->caption = clickCaption;
}

}  // namespace

// The live tally, not a copy: later frames change what the caller sees, and the caller can change
// it too.
DemoTally& Tally() { return g_tally; }

engine::SceneDefinition DemoScene() {
  return {"Demo", [](engine::Engine& e) {
            // Cleared before any object exists, so that nothing the new scene counts is lost.
            g_tally = DemoTally{};
            auto& gear = e.CreateObject("Driving gear");
            gear.AddComponent<Spinner>(180.0f);
            // The clock has a listener as well, so with both enabled each pulse is heard twice and
            // the heard count is double the raised one.
            gear.AddComponent<PulseListener>();
            auto& spawner = e.CreateObject("Spawner");
            spawner.transform().SetPosition({-2, 1, 0});
            spawner.AddComponent<Spawner>();
            auto& clock = e.CreateObject("Clock");
            clock.AddComponent<Ticker>();
            clock.AddComponent<PulseListener>();
            BuildDemoWorld(e);
          }};
}

// Frames, time and live objects come from the engine passed in, the rest from the shared tally, so
// the two match when that engine ran the scene built last. Degrees are cut to whole numbers, not
// rounded.
std::string DescribeTally(const engine::Engine& engine) {
  std::ostringstream out;
  const auto& t = engine.time();
  out << "frames: " << t.FrameCount() << "\n"
      << "game time: " << t.Time() << " s\n"
      << "driving gear turned: " << static_cast<int>(g_tally.spinnerDegrees) << " degrees in all spinners\n"
      << "sparks spawned: " << g_tally.spawned << ", destroyed: " << g_tally.destroyed << "\n"
      << "pulses raised: " << g_tally.eventsRaised << ", heard: " << g_tally.eventsHeard << "\n"
      << "steps passed by contact: " << g_tally.contactSteps << "\n"
      << "button clicks: " << g_tally.clicks << "\n"
      << "clock ticks: " << g_tally.ticks << ", delayed calls: " << g_tally.delayedCalls << "\n"
      << "objects alive: " << engine.ObjectCount() << "\n";
  return out.str();
}

}  // namespace demo
