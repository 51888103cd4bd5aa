#pragma once
// Small pieces of feedback the level's content adds on top of the game's rules:
// the battlefield's shake on a bomb, the trash opening under a gear, the end
// panels coming in with motion, the numbers that rise from a hit or a heal and
// the gains and costs beside the coin and gem counts. Each watches the game's
// own state or events.

#include <array>
#include <functional>
#include <limits>
#include <vector>

#include "engine/component.hpp"
#include "engine/physics.hpp"
#include "engine/ref.hpp"
#include "engine/render.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui.hpp"

class Soldier;

namespace content {

// Shakes the scenery pieces up and down for a moment, dying away; a blast starts it.
class BattlefieldShake : public engine::Component {
 public:
  explicit BattlefieldShake(std::vector<engine::SceneObject*> pieces);
  // Starts a shake (or restarts one under way).
  void Shake();
  void OnLateFrame() override;

 private:
  static constexpr float kDuration = 0.35f;
  static constexpr float kReach = 0.12f;
  std::vector<engine::Ref<engine::SceneObject>> pieces_;
  std::vector<float> restingY_;
  float time_ = kDuration;
};

// The trash's lid swings open while a gear is held over it.
class TrashLid : public engine::Component, public engine::TriggerReceiver {
 public:
  explicit TrashLid(engine::SceneObject& lid) : lid_(&lid) {}
  void OnTriggerEntered(engine::Collider& other) override;
  void OnTriggerExited(engine::Collider& other) override;
  void OnLateFrame() override;

 private:
  engine::Ref<engine::SceneObject> lid_;
  int gearsOver_ = 0;
  float open_ = 0.0f;
};

// An end panel's box grows in with a little overshoot each time the
// panel is shown, on unscaled time (the game may stand still behind it).
class PanelEntrance : public engine::Component {
 public:
  explicit PanelEntrance(engine::SceneObject& box) : box_(&box) {}
  void OnEnabled() override { time_ = 0.0f; }
  void OnLateFrame() override;

 private:
  static constexpr float kDuration = 0.4f;
  engine::Ref<engine::SceneObject> box_;
  float time_ = kDuration;
};

// A soldier's damage and heals as numbers that rise from above its head and
// fade: "-12" for a hit (a poison tick too), "+5" for a heal. A few numbers can
// be under way at once, each a little to the side of the one before.
class HealthChangeTexts : public engine::Component {
 public:
  // The labels rise from `height` above the root, coloured `damage` and `heal`.
  HealthChangeTexts(Soldier& soldier, float height, engine::Color damage, engine::Color heal);
  void OnCreated() override;
  void OnEnabled() override { lastHealth_ = kUnknown; }
  void OnLateFrame() override;

 private:
  static constexpr int kUnknown = std::numeric_limits<int>::min();
  static constexpr int kLabels = 4;
  static constexpr float kDuration = 0.8f;
  static constexpr float kRise = 0.8f;
  struct Shown {
    engine::Ref<engine::TextLabel3D> label;
    engine::Color colour;
    float age = kDuration;
    float x = 0.0f;
  };
  void Show(const std::string& text, const engine::Color& colour);
  engine::Ref<Soldier> soldier_;
  float height_;
  engine::Color damage_, heal_;
  std::array<Shown, kLabels> shown_;
  int next_ = 0;
  int lastHealth_ = kUnknown;
};

// Beside a currency's count on the head-up display: "+13" in the currency's
// colour when it rises, "-50" when it is spent, rising a little and fading.
// Changes that come while one is shown add up in it.
class CurrencyChangeText : public engine::Component {
 public:
  CurrencyChangeText(std::function<int()> amount, engine::Color gain, engine::Color cost)
      : amount_(std::move(amount)), gain_(gain), cost_(cost) {}
  void OnCreated() override;
  void OnLateFrame() override;

 private:
  static constexpr float kDuration = 1.1f;
  static constexpr float kRise = 40.0f;  // canvas units
  std::function<int()> amount_;
  engine::Color gain_, cost_;
  engine::Ref<engine::TextLabel> label_;
  engine::Ref<engine::RectTransform> rect_;
  engine::Vector2 restingAt_{0, 0};
  bool known_ = false;
  int last_ = 0;
  int change_ = 0;
  float age_ = kDuration;
};

}  // namespace content
