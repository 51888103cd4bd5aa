#include "level/templates/soldier_figure.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "Concretes/Soldier.hpp"
#include "engine/core.hpp"
#include "engine/math.hpp"

namespace content {

namespace {

// Finer than the screen shows them (about 34 pixels a unit), so the drawn
// figures stay sharp under the renderer's smoothing.
constexpr float kPixelsPerUnit = 48.0f;
constexpr float kBarWidth = 0.9f;
constexpr float kBarHeight = 0.12f;

std::shared_ptr<engine::Sprite> Pixels(std::shared_ptr<engine::Sprite> sprite) {
  sprite->pixelsPerUnit = kPixelsPerUnit;
  return sprite;
}

int Px(float units) { return std::max(1, static_cast<int>(std::lround(units * kPixelsPerUnit))); }

engine::SpriteRenderer& SpriteChild(engine::SceneObject& parent, const std::string& name, const engine::Vector3& at,
                                    std::shared_ptr<engine::Sprite> sprite, int order) {
  auto& o = parent.engine().CreateObject(name, &parent.transform());
  o.transform().SetLocalPosition(at);
  auto& renderer = *o.AddComponent<engine::SpriteRenderer>(std::move(sprite));
  renderer.sortingOrder = order;
  return renderer;
}

// Shows an image's fill amount as the width of a sprite, filling from the left:
// the soldier's bar stands in the world, where screen images are not drawn.
class WorldFillBar : public engine::Component {
 public:
  WorldFillBar(engine::Image& image, engine::SceneObject& fill, float width) : image_(image), fill_(fill), width_(width) {}
  void OnLateFrame() override {
    if (!image_ || !fill_) return;
    const float amount = std::clamp(image_->FillAmount(), 0.0f, 1.0f);
    fill_->transform().SetLocalScale({amount, 1.0f, 1.0f});
    fill_->transform().SetLocalPosition({-(1.0f - amount) * width_ * 0.5f, 0.0f, 0.0f});
  }

 private:
  engine::Ref<engine::Image> image_;
  engine::Ref<engine::SceneObject> fill_;
  float width_;
};

// Draws the animator's state as a pose: a bob while walking, a lunge on each
// strike or throw, lying down once dead.
class SoldierPose : public engine::Component {
 public:
  SoldierPose(engine::Animator& animator, engine::SceneObject& figure, bool facesLeft)
      : animator_(animator), figure_(figure), facing_(facesLeft ? -1.0f : 1.0f) {}
  void OnFrame() override {
    if (!animator_ || !figure_) return;
    const float dt = engine().time().DeltaTime();
    clock_ += dt;
    if (animator_->ConsumeTrigger("isAttack") || animator_->GetBool("isAttacking")) lunge_ = kLungeTime;
    lunge_ = std::max(0.0f, lunge_ - dt);
    engine::Transform& t = figure_->transform();
    if (animator_->GetBool("isDead")) {
      fall_ = std::min(1.0f, fall_ + dt / kFallTime);
      t.SetLocalEulerAngles({0.0f, 0.0f, 90.0f * facing_ * fall_});
      t.SetLocalPosition({0.0f, 0.0f, 0.0f});
      return;
    }
    const float bob = animator_->GetBool("isWalking") ? std::abs(std::sin(clock_ * 9.0f)) * 0.08f : 0.0f;
    const float lean = lunge_ > 0.0f ? std::sin(lunge_ / kLungeTime * engine::kPi) : 0.0f;
    t.SetLocalPosition({lean * 0.15f * facing_, bob, 0.0f});
    t.SetLocalEulerAngles({0.0f, 0.0f, -lean * 15.0f * facing_});
  }

 private:
  static constexpr float kLungeTime = 0.25f;
  static constexpr float kFallTime = 0.4f;
  engine::Ref<engine::Animator> animator_;
  engine::Ref<engine::SceneObject> figure_;
  float facing_;
  float clock_ = 0.0f;
  float lunge_ = 0.0f;
  float fall_ = 0.0f;
};

// Each text rises from its own anchor: a text starts over at its anchor's place,
// so texts of one hit (a critical poisoning) must not share one.
engine::TextLabel3D& EffectText(engine::SceneObject& root, const char* name, const engine::Vector3& anchorAt,
                                const char* words, const engine::Color& colour) {
  auto& anchor = root.engine().CreateObject(std::string(name) + " Anchor", &root.transform());
  anchor.transform().SetLocalPosition(anchorAt);
  auto& o = root.engine().CreateObject(name, &anchor.transform());
  auto& label = *o.AddComponent<engine::TextLabel3D>(words, 0.32f, colour);
  label.sortingOrder = 40;
  o.SetActive(false);
  return label;
}

}  // namespace

SoldierParts BuildSoldierFigure(engine::SceneObject& root, const SoldierLook& look) {
  engine::Engine& e = root.engine();
  SoldierParts parts;
  const float h = look.height;

  auto& figure = e.CreateObject("Figure", &root.transform());
  parts.sprites.push_back(&SpriteChild(figure, "Legs", {0, h * 0.15f, 0},
                                       Pixels(engine::Sprite::Solid("legs", Px(h * 0.4f), Px(h * 0.3f), look.trim)), 10));
  parts.sprites.push_back(&SpriteChild(figure, "Body", {0, h * 0.47f, 0},
                                       Pixels(engine::Sprite::Solid("body", Px(h * 0.5f), Px(h * 0.4f), look.body)), 11));
  parts.sprites.push_back(&SpriteChild(figure, "Head", {0, h * 0.82f, 0},
                                       Pixels(engine::Sprite::Circle("head", Px(h * 0.34f), look.head)), 12));
  const float eyeX = (look.facesLeft ? -1.0f : 1.0f) * h * 0.08f;
  parts.sprites.push_back(&SpriteChild(figure, "Eye", {eyeX, h * 0.85f, 0},
                                       Pixels(engine::Sprite::Solid("eye", Px(0.05f), Px(0.05f), {0.1f, 0.1f, 0.12f, 1})), 13));
  for (engine::SpriteRenderer* sprite : parts.sprites) sprite->flipX = look.facesLeft;

  auto& animator = *root.AddComponent<engine::Animator>();
  animator.AddBool("isWalking");
  animator.AddBool("isAttacking");
  animator.AddBool("isDead");
  animator.AddTrigger("isAttack");
  parts.animator = &animator;
  root.AddComponent<SoldierPose>(animator, figure, look.facesLeft);

  // The soldier's canvas: the health bar over its head, hidden until the first hit.
  auto& canvas = e.CreateObject("Soldier Canvas", &root.transform());
  canvas.transform().SetLocalPosition({0, h + 0.2f, 0});
  SpriteChild(canvas, "Bar Back", {0, 0, 0},
              Pixels(engine::Sprite::Solid("bar back", Px(kBarWidth + 0.1f), Px(kBarHeight + 0.1f), {0.1f, 0.1f, 0.1f, 0.85f})), 30);
  auto& fill = SpriteChild(canvas, "Bar Fill", {0, 0, 0},
                           Pixels(engine::Sprite::Solid("bar fill", Px(kBarWidth), Px(kBarHeight),
                                                        look.facesLeft ? engine::Color{0.9f, 0.2f, 0.2f, 1} : engine::Color{0.3f, 0.85f, 0.3f, 1})),
                           31);
  auto& bar = *canvas.AddComponent<engine::Image>();
  bar.fillMethod = engine::FillMethod::Horizontal;
  bar.raycastTarget = false;
  canvas.AddComponent<WorldFillBar>(bar, fill.sceneObject(), kBarWidth);
  canvas.SetActive(false);
  parts.canvas = &canvas;
  parts.healthBar = &bar;

  // Effect texts rise from just above the bar; they are not under the canvas,
  // which is hidden at death before an instant kill's text shows.
  parts.critText = &EffectText(root, "Crit Text", {0.3f, h + 0.5f, 0}, "CRIT!", {1.0f, 0.85f, 0.15f, 1});
  parts.instaKillText = &EffectText(root, "Insta Kill Text", {0, h + 0.85f, 0}, "INSTANT KILL", {0.85f, 0.3f, 1.0f, 1});
  parts.poisonText = &EffectText(root, "Poison Text", {-0.35f, h + 0.2f, 0}, "POISON", {0.4f, 0.95f, 0.35f, 1});

  parts.poisonVfx = &BuildGlow(root, "Poison Vfx", h, {0.35f, 0.9f, 0.3f, 0.35f});
  return parts;
}

void AddSoldierBody(engine::SceneObject& root, SoldierParts& parts, float height, float radius, bool trigger,
                    int layer) {
  parts.body = root.AddComponent<engine::RigidBody2D>().Get();
  parts.collider = root.AddComponent<engine::CircleCollider2D>(radius).Get();
  parts.collider->SetTrigger(trigger);
  parts.collider->SetLayer(layer);
  parts.collider->SetOffset({0.0f, height * 0.45f});
}

void WireSoldier(Soldier& soldier, const SoldierParts& parts) {
  soldier.SetSoldierAnimator(parts.animator);
  soldier.SetCollider(parts.collider);
  soldier.SetSoldierCanvas(parts.canvas);
  soldier.SetEffectTexts(parts.critText, parts.instaKillText, parts.poisonText);
  soldier.SetPoisonVfx(parts.poisonVfx);
  soldier.SetRigidbody(parts.body);
  soldier.SetHealthBar(parts.healthBar);
  soldier.SetSpriteRenderers(parts.sprites);
}

engine::SceneObject& BuildGlow(engine::SceneObject& root, const char* name, float height, const engine::Color& colour) {
  auto& glow = SpriteChild(root, name, {0, height * 0.5f, 0}, Pixels(engine::Sprite::Circle(name, Px(height * 1.1f), colour)), 9);
  glow.sceneObject().SetActive(false);
  return glow.sceneObject();
}

}  // namespace content
