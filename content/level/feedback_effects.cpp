/*
 * Each component notes a change, from a call, a trigger or a value it polls, and plays it out over
 * the following late frames. The timed ones count a clock up to kDuration and rest there, so
 * setting the clock to zero is what starts or restarts an effect. Clamping makes the final step
 * land exactly on the end state, after which the early returns leave the objects alone. The shake
 * and the health numbers use scaled time; the lid, the panels and the currency texts use unscaled
 * time.
 */
#include "level/feedback_effects.hpp"

#include <algorithm>
#include <cmath>

#include <string>

#include "Concretes/GearBase.hpp"
#include "Concretes/Soldier.hpp"
#include "draw_layers.hpp"
#include "engine/engine.hpp"
#include "engine/math.hpp"

namespace content {

BattlefieldShake::BattlefieldShake(std::vector<engine::SceneObject*> pieces) {
  for (engine::SceneObject* piece : pieces) {
    pieces_.emplace_back(piece);
    // The height at construction counts as rest, so the pieces must already stand in place; both
    // vectors share one index.
    restingY_.push_back(piece->transform().LocalPosition().y);
  }
}

void BattlefieldShake::Shake() { time_ = 0.0f; }

void BattlefieldShake::OnLateFrame() {
  if (time_ >= kDuration) return;
  time_ = std::min(kDuration, time_ + engine().time().DeltaTime());
  // The swing shrinks linearly: at 0.07 s of 0.35 s, fade is 0.8 and the reach 0.096.
  const float fade = 1.0f - time_ / kDuration;
  const float offset = time_ >= kDuration ? 0.0f : kReach * fade * std::sin(time_ * 70.0f);
  for (size_t i = 0; i < pieces_.size(); ++i) {
    engine::SceneObject* piece = pieces_[i].Get();
    if (!piece) continue;
    // Read afresh so that only y is replaced and sideways scrolling of the piece goes on during a
    // shake.
    engine::Vector3 at = piece->transform().LocalPosition();
    at.y = restingY_[i] + offset;
    piece->transform().SetLocalPosition(at);
  }
}

namespace {
// The collider may sit on a child of the gear, so the search climbs from its own object to the
// root.
bool IsGear(engine::Collider& other) {
  for (engine::Transform* t = &other.transform(); t; t = t->Parent())
    if (t->sceneObject().GetComponent<GearBase>()) return true;
  return false;
}
}  // namespace

void TrashLid::OnTriggerEntered(engine::Collider& other) {
  // Counts colliders, not gears: a gear with several adds one for each, and the lid stays open
  // until the last has left.
  if (IsGear(other)) ++gearsOver_;
}

void TrashLid::OnTriggerExited(engine::Collider& other) {
  if (IsGear(other)) gearsOver_ = std::max(0, gearsOver_ - 1);
}

void TrashLid::OnLateFrame() {
  engine::SceneObject* lid = lid_.Get();
  if (!lid) return;
  const float target = gearsOver_ > 0 ? 1.0f : 0.0f;
  // Exact comparison works because the clamps below end on precisely 0 or 1.
  if (open_ == target) return;
  const float step = engine().time().UnscaledDeltaTime() / 0.12f;
  // A full swing takes 0.12 s; a 0.03 s frame adds 0.25, which is 10 of the 40 degrees. A reversal
  // midway continues from the current angle.
  open_ = target > open_ ? std::min(target, open_ + step) : std::max(target, open_ - step);
  // Hinged at its left end: it swings up and back.
  lid->transform().SetLocalEulerAngles({0.0f, 0.0f, 40.0f * open_});
}

void PanelEntrance::OnLateFrame() {
  engine::SceneObject* box = box_.Get();
  if (!box || time_ >= kDuration) return;
  time_ = std::min(kDuration, time_ + engine().time().UnscaledDeltaTime());
  // The two curves join at t = 0.7, where both give 1.05.
  const float t = time_ / kDuration;
  // From 0.85 past 1.05 and back to 1: small enough a change that a button
  // pressed at once still lies under the finger.
  const float grow = t < 0.7f ? 0.85f + 0.2f * std::sin(t / 0.7f * engine::kPi * 0.5f)
                              : 1.05f - 0.05f * std::sin((t - 0.7f) / 0.3f * engine::kPi * 0.5f);
  box->transform().SetLocalScale(engine::Vector3(time_ >= kDuration ? 1.0f : grow, time_ >= kDuration ? 1.0f : grow, 1.0f));
}

namespace {
// Dark round every effect text, so that it holds over sky, grass and fighters.
const engine::Color kTextRing{0.08f, 0.06f, 0.1f, 1.0f};

// "+12" or "-12": the sign, then the amount.
std::string Signed(int amount) {
  std::string text(1, amount < 0 ? '-' : '+');
  // Widened before negating, since the lowest int has no positive counterpart.
  text += std::to_string(amount < 0 ? -static_cast<long long>(amount) : amount);
  return text;
}

// Up fast and easing out; visible whole for the first half, then fading.
float RiseShare(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }
// At t = 0.75 this gives 0.5.
float Opacity(float t) { return t < 0.5f ? 1.0f : std::max(0.0f, 1.0f - (t - 0.5f) / 0.5f); }
}  // namespace

HealthChangeTexts::HealthChangeTexts(Soldier& soldier, float height, engine::Color damage, engine::Color heal)
    : soldier_(&soldier), height_(height), damage_(damage), heal_(heal) {}

void HealthChangeTexts::OnCreated() {
  for (int i = 0; i < kLabels; ++i) {
    auto& o = engine().CreateObject("Health Change " + std::to_string(i), &transform());
    auto& label = *o.AddComponent<engine::TextLabel3D>("", 0.42f, damage_);
    label.outline = kTextRing;
    label.outlineWidth = 0.09f;
    label.sortingLayer = draw_layers::kWorldInterface;
    label.sortingOrder = 41;
    shown_[static_cast<size_t>(i)].label = &label;
  }
}

void HealthChangeTexts::Show(const std::string& text, const engine::Color& colour) {
  // The labels form a ring, so a fifth text within kDuration takes over the oldest one.
  Shown& s = shown_[static_cast<size_t>(next_)];
  // Side by side when hits come quickly: the middle, right, left, far right.
  constexpr float kSides[kLabels] = {0.0f, 0.28f, -0.28f, 0.5f};
  s.x = kSides[next_];
  next_ = (next_ + 1) % kLabels;
  s.age = 0.0f;
  s.colour = colour;
  if (engine::TextLabel3D* label = s.label.Get()) label->text = text;
}

void HealthChangeTexts::OnLateFrame() {
  if (Soldier* soldier = soldier_.Get()) {
    const int health = soldier->Health();
    // After enabling, lastHealth_ is kUnknown, so the first reading only sets the baseline and
    // shows no number.
    if (lastHealth_ != kUnknown && health < lastHealth_) Show(Signed(health - lastHealth_), damage_);
    // Health rising on a dead soldier is not shown as a heal, but still becomes the new baseline
    // below.
    if (lastHealth_ != kUnknown && health > lastHealth_ && !soldier->IsDead())
      Show(Signed(health - lastHealth_), heal_);
    lastHealth_ = health;
  }
  const float dt = engine().time().DeltaTime();
  for (Shown& s : shown_) {
    engine::TextLabel3D* label = s.label.Get();
    if (!label || s.age >= kDuration) continue;
    s.age = std::min(kDuration, s.age + dt);
    const float t = s.age / kDuration;
    label->transform().SetLocalPosition({s.x, height_ + kRise * RiseShare(t), 0.0f});
    engine::Color c = s.colour;
    // Scales the colour's own alpha, so a translucent colour stays so.
    c.a *= s.age >= kDuration ? 0.0f : Opacity(t);
    label->SetColor(c);
    if (s.age >= kDuration) label->text.clear();
  }
}

void CurrencyChangeText::OnCreated() {
  label_ = GetComponent<engine::TextLabel>();
  rect_ = GetComponent<engine::RectTransform>();
  // The label and its position must be set before this runs; each rise is measured from here, so
  // restarts don't drift.
  if (engine::RectTransform* rect = rect_.Get()) restingAt_ = rect->AnchoredPosition();
  if (engine::TextLabel* label = label_.Get()) {
    label->outline = kTextRing;
    label->outlineWidth = 0.09f;
    label->SetText("");
  }
}

void CurrencyChangeText::OnLateFrame() {
  const int amount = amount_();
  if (!known_) {
    // The balance the level starts with is no change.
    known_ = true;
    last_ = amount;
  }
  if (amount != last_) {
    // With +12 showing, a gain of 5 makes it +17, while spending 50 replaces it with -50.
    const int step = amount - last_;
    // A change of the other way starts a new text; one of the same way adds up.
    change_ = (age_ < kDuration && (change_ > 0) == (step > 0)) ? change_ + step : step;
    last_ = amount;
    age_ = 0.0f;
    if (engine::TextLabel* label = label_.Get())
      label->SetText(Signed(change_));
  }
  if (age_ >= kDuration) return;
  // The head-up display runs while the game is paused behind a panel.
  age_ = std::min(kDuration, age_ + engine().time().UnscaledDeltaTime());
  const float t = age_ / kDuration;
  if (engine::RectTransform* rect = rect_.Get()) rect->SetAnchoredPosition(restingAt_ + engine::Vector2(0, kRise * RiseShare(t)));
  if (engine::TextLabel* label = label_.Get()) {
    engine::Color c = change_ > 0 ? gain_ : cost_;
    c.a *= age_ >= kDuration ? 0.0f : Opacity(t);
    label->SetColor(c);
    if (age_ >= kDuration) label->SetText("");
  }
}

}  // namespace content
