// How often a fast thrown weapon passes through an enemy without a trigger
// enter, with the weapon's collider discrete and continuous.
//
// The enemy is a still 2D circle of radius 0.25 on its own body; the weapon is
// a trigger (a circle, or a spinning thin box) flying straight across it at a
// fixed distance per frame, at a lateral offset drawn uniformly over the band
// in which the two shapes truly meet, starting at a random phase of the frame.
// "hitch" runs the same passes with one frame of four frames' travel somewhere
// near the enemy, as a stalled frame gives. Every pass is one weapon taken
// from its pool: deactivated, placed at its start, activated again.
//
// Each row prints the share of passes that gave no enter, and the number of
// passes that gave more than one enter or whose enter and exit did not pair
// up (both should be 0). Fixed seed, fixed frame: the table is the same on
// every machine.

#include <cstdio>
#include <random>
#include <string>

#include "engine/core.hpp"
#include "engine/physics2d.hpp"

namespace {

constexpr int kPasses = 4000;
constexpr float kEnemyRadius = 0.25f;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kHitchFrames = 4.0f;

class HitLog : public engine::Component, public engine::TriggerReceiver2D {
 public:
  HitLog() { receivesFrameCalls_ = false; }
  void OnTriggerEntered2D(engine::Collider2D&) override { ++enters; }
  void OnTriggerExited2D(engine::Collider2D&) override { ++exits; }
  int enters = 0;
  int exits = 0;
};

enum class Blade { Circle, SpinningBox };

struct Row {
  Blade blade;
  float size;     // circle radius, or the box's long half side
  float perFrame; // distance flown in one frame
};

struct Result {
  double missed = 0;  // share of passes without an enter
  int faulty = 0;     // passes with several enters, or an enter without its exit
};

Result Measure(const Row& row, bool continuous, bool hitch, uint32_t seed) {
  engine::Engine e(1);
  auto& enemy = e.CreateObject("enemy");
  enemy.AddComponent<engine::RigidBody2D>();
  enemy.AddComponent<engine::CircleCollider2D>(kEnemyRadius);
  const engine::Ref<HitLog> log = enemy.AddComponent<HitLog>();

  auto& weapon = e.CreateObject("weapon");
  engine::Collider2D* collider = nullptr;
  // How far the blade reaches sideways whatever its turn: every pass in the
  // band truly meets the enemy.
  float reach = row.size;
  if (row.blade == Blade::Circle) {
    collider = weapon.AddComponent<engine::CircleCollider2D>(row.size).Get();
  } else {
    // A blade three times as long as it is thick, turning two turns a second.
    collider = weapon.AddComponent<engine::BoxCollider2D>(engine::Vector2(2.0f * row.size, 2.0f * row.size / 3.0f)).Get();
    reach = row.size / 3.0f;
  }
  collider->SetTrigger(true);
  collider->SetContinuous(continuous);
  weapon.SetActive(false);

  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float band = reach + kEnemyRadius;
  int missed = 0;
  int faulty = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    const float offset = (unit(rng) * 2.0f - 1.0f) * band * 0.999f;
    float x = -3.0f - unit(rng) * row.perFrame;
    // The hitch frame starts somewhere from which its long step still reaches the enemy.
    const float hitchAt = hitch ? -band - kHitchFrames * row.perFrame + unit(rng) * (2.0f * band + kHitchFrames * row.perFrame)
                                : 1e9f;
    bool hitched = false;
    float angle = unit(rng) * 360.0f;
    weapon.transform().SetPosition({x, offset, 0});
    weapon.transform().SetLocalEulerAngles({0, 0, angle});
    weapon.SetActive(true);
    const int entersBefore = log->enters;
    const int exitsBefore = log->exits;
    while (x < 3.0f + row.size) {
      e.Step(kFrame);
      float frames = 1.0f;
      if (!hitched && x >= hitchAt) {
        frames = kHitchFrames;
        hitched = true;
      }
      x += row.perFrame * frames;
      angle += 720.0f * static_cast<float>(kFrame) * frames;
      weapon.transform().SetPosition({x, offset, 0});
      if (row.blade == Blade::SpinningBox) weapon.transform().SetLocalEulerAngles({0, 0, angle});
    }
    e.Step(kFrame);
    e.Step(kFrame);
    weapon.SetActive(false);
    const int enters = log->enters - entersBefore;
    const int exits = log->exits - exitsBefore;
    if (enters == 0) ++missed;
    if (enters > 1 || exits != enters) ++faulty;
  }
  return {static_cast<double>(missed) / kPasses, faulty};
}

}  // namespace

int main() {
  const Row rows[] = {
      {Blade::Circle, 0.1f, 0.5f},      {Blade::Circle, 0.1f, 0.8f},
      {Blade::Circle, 0.1f, 1.0f},      {Blade::Circle, 0.1f, 1.5f},
      {Blade::Circle, 0.5f, 1.0f},      {Blade::Circle, 0.5f, 1.5f},
      {Blade::SpinningBox, 0.3f, 1.0f}, {Blade::SpinningBox, 0.3f, 1.5f},
  };
  std::printf("Passes of a thrown weapon through an enemy of radius %.2f that give no enter (%d passes a row)\n\n",
              kEnemyRadius, kPasses);
  std::printf("%-22s %9s | %9s %9s | %10s %10s | %s\n", "weapon", "per frame", "discrete", "+hitch",
              "continuous", "+hitch", "faulty passes (continuous, +hitch)");
  uint32_t seed = 1;
  for (const Row& row : rows) {
    const std::string name = row.blade == Blade::Circle
                                 ? "circle r " + std::to_string(row.size).substr(0, 4)
                                 : "spinning box " + std::to_string(2 * row.size).substr(0, 4) + " long";
    const Result discrete = Measure(row, false, false, seed);
    const Result discreteHitch = Measure(row, false, true, seed + 1);
    const Result continuous = Measure(row, true, false, seed);
    const Result continuousHitch = Measure(row, true, true, seed + 1);
    seed += 2;
    std::printf("%-22s %9.2f | %8.1f%% %8.1f%% | %9.1f%% %9.1f%% | %d, %d\n", name.c_str(), row.perFrame,
                100.0 * discrete.missed, 100.0 * discreteHitch.missed, 100.0 * continuous.missed,
                100.0 * continuousHitch.missed, continuous.faulty, continuousHitch.faulty);
  }
  return 0;
}
