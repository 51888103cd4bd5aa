#include "level/templates/soldier_figure.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "Concretes/Soldier.hpp"
#include "draw_layers.hpp"
#include "level/feedback_effects.hpp"
#include "engine/core.hpp"
#include "engine/math.hpp"
#include "interface/ui_kit.hpp"
#include "level/templates/shared_pictures.hpp"

namespace content {

namespace {

// Finer than the screen shows them (about 34 pixels a unit), so the drawn
// figures stay sharp under the renderer's smoothing.
constexpr float kPixelsPerUnit = 48.0f;
constexpr float kBarWidth = 0.9f;
constexpr float kBarHeight = 0.12f;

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

// The joints of a figure, each an object the rig turns; the parts' sprites hang
// from them with their pivots on the joint.
struct FigureJoints {
  engine::SceneObject* figure = nullptr;
  engine::SceneObject* torso = nullptr;
  engine::SceneObject* head = nullptr;
  engine::SceneObject* armBack = nullptr;
  engine::SceneObject* armFront = nullptr;
  engine::SceneObject* legBack = nullptr;
  engine::SceneObject* legFront = nullptr;
  engine::Vector3 torsoAt{0, 0, 0};
  float height = 1.0f;
};

// Poses the figure from the animator's parameters, every frame, in this order:
// dead (falls back and stays down), attack (the front arm winds back and swings
// through, the body leaning in), hit (a flinch back), walk (legs and arms
// swinging, a bob) and idle (breathing, a slight sway). Attack and hit play on
// top of walking and standing.
class FigureRig : public engine::Component {
 public:
  FigureRig(engine::Animator& animator, const FigureJoints& joints, engine::SpriteRenderer& burst, bool facesLeft)
      : animator_(animator),
        burst_(burst),
        figure_(*joints.figure),
        torso_(*joints.torso),
        head_(*joints.head),
        armBack_(*joints.armBack),
        armFront_(*joints.armFront),
        legBack_(*joints.legBack),
        legFront_(*joints.legFront),
        torsoAt_(joints.torsoAt),
        height_(joints.height),
        facing_(facesLeft ? -1.0f : 1.0f),
        isWalking_(animator.Id("isWalking")),
        isAttacking_(animator.Id("isAttacking")),
        isDead_(animator.Id("isDead")),
        isAttack_(animator.Id("isAttack")),
        isHit_(animator.Id("isHit")) {}

  void OnFrame() override {
    if (!animator_ || !figure_ || !torso_ || !head_ || !armBack_ || !armFront_ || !legBack_ || !legFront_) return;
    const float dt = engine().time().DeltaTime();
    clock_ += dt;
    const bool attacking = animator_->GetBool(isAttacking_);
    if (animator_->ConsumeTrigger(isAttack_) || (attacking && !wasAttacking_)) attack_ = 0.0f;
    wasAttacking_ = attacking;
    if (animator_->ConsumeTrigger(isHit_)) hit_ = 0.0f;
    attack_ += dt;
    hit_ += dt;

    if (animator_->GetBool(isDead_)) {
      // The kill: a ring of light bursts out as it falls (drawn, not particles, so
      // that no draw of the game's random source goes to it).
      if (fall_ == 0.0f && burst_) burst_->sceneObject().SetActive(true);
      fall_ = std::min(1.0f, fall_ + dt / kFallTime);
      if (engine::SpriteRenderer* burst = burst_.Get(); burst && burst->sceneObject().ActiveSelf()) {
        burstTime_ += dt;
        const float k = std::min(1.0f, burstTime_ / kBurstTime);
        burst->transform().SetLocalScale(engine::Vector3(0.3f + 1.3f * k, 0.3f + 1.3f * k, 1.0f));
        burst->SetColor({1.0f, 0.92f, 0.6f, 0.9f * (1.0f - k)});
        if (k >= 1.0f) burst->sceneObject().SetActive(false);
      }
      const float k = 1.0f - (1.0f - fall_) * (1.0f - fall_);
      Turn(figure_, figurePose_, 90.0f * k);
      Place(figure_, {-0.25f * height_ * k, -0.05f * height_ * k, 0.0f});
      Turn(armBack_, armBackPose_, -40.0f * k);
      Turn(armFront_, armFrontPose_, 50.0f * k);
      Turn(legBack_, legBackPose_, -15.0f * k);
      Turn(legFront_, legFrontPose_, 20.0f * k);
      Turn(head_, headPose_, 15.0f * k);
      return;
    }

    const bool walking = animator_->GetBool(isWalking_);
    const float stride = walking ? std::sin(clock_ * kStepsPerSecond * engine::kPi) : 0.0f;
    const float breath = std::sin(clock_ * 2.4f);
    float legSwing = 26.0f * stride;
    float armSwing = walking ? -22.0f * stride : 3.0f * breath;
    float lean = walking ? -4.0f : 0.0f;
    float bob = walking ? std::abs(stride) * 0.045f * height_ : breath * 0.008f * height_;
    float armFront = -armSwing;
    float headTilt = walking ? 2.0f * stride : 1.5f * breath;
    float back = 0.0f;

    if (attack_ < kAttackTime) {
      const float p = attack_ / kAttackTime;
      if (p < 0.35f) {  // wind back over the shoulder
        const float w = p / 0.35f;
        armFront = -150.0f * w;
        lean = 6.0f * w;
      } else if (p < 0.6f) {  // swing through: the throw or the blow
        const float w = (p - 0.35f) / 0.25f;
        armFront = -150.0f + 230.0f * w;
        lean = 6.0f - 20.0f * w;
      } else {  // back to rest
        const float w = (p - 0.6f) / 0.4f;
        armFront = 80.0f * (1.0f - w);
        lean = -14.0f * (1.0f - w);
      }
    }
    if (hit_ < kHitTime) {
      const float k = std::sin(hit_ / kHitTime * engine::kPi);
      lean += 12.0f * k;
      headTilt += 10.0f * k;
      back = -0.06f * height_ * k;
      legSwing += 6.0f * k;
    }
    Place(figure_, {back, bob, 0.0f});
    Turn(figure_, figurePose_, 0.0f);
    Place(torso_, torsoAt_);
    Turn(torso_, torsoPose_, lean);
    Turn(head_, headPose_, headTilt);
    Turn(armBack_, armBackPose_, armSwing);
    Turn(armFront_, armFrontPose_, armFront);
    Turn(legBack_, legBackPose_, legSwing);
    Turn(legFront_, legFrontPose_, -legSwing);
  }

 private:
  // The last turn the rig gave a joint. Many joints hold still from frame to
  // frame (a standing figure's legs, a dead one's limbs): an unchanged angle is
  // not worked out again, and the joint keeps its change stamp, so the world
  // placements of its parts stay cached.
  struct JointPose {
    uint32_t degreeBits = 0;
    engine::Quaternion rotation{1, 0, 0, 0};
    bool set = false;
  };

  // Bit for bit: a signed zero or another NaN is a change.
  static uint32_t Bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
  }
  static bool SameBits(float a, float b) { return Bits(a) == Bits(b); }
  static bool SameBits(const engine::Quaternion& a, const engine::Quaternion& b) {
    return SameBits(a.w, b.w) && SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
  }
  static bool SameBits(const engine::Vector3& a, const engine::Vector3& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
  }

  // Angles and offsets are drawn for a figure facing right and mirrored for one facing left.
  void Turn(engine::Ref<engine::SceneObject>& joint, JointPose& pose, float degrees) {
    const float z = degrees * facing_;
    engine::Transform& t = joint->transform();
    const uint32_t bits = Bits(z);
    if (pose.set && pose.degreeBits == bits && SameBits(t.LocalRotation(), pose.rotation)) return;
    pose = {bits, engine::math::Euler(engine::Vector3(0.0f, 0.0f, z)), true};
    t.SetLocalRotation(pose.rotation);
  }
  void Place(engine::Ref<engine::SceneObject>& joint, const engine::Vector3& at) {
    engine::Transform& t = joint->transform();
    const engine::Vector3 local{at.x * facing_, at.y, at.z};
    if (SameBits(t.LocalPosition(), local)) return;
    t.SetLocalPosition(local);
  }

  static constexpr float kAttackTime = 0.45f;
  static constexpr float kHitTime = 0.28f;
  static constexpr float kFallTime = 0.45f;
  static constexpr float kBurstTime = 0.35f;
  static constexpr float kStepsPerSecond = 1.6f;
  engine::Ref<engine::Animator> animator_;
  engine::Ref<engine::SpriteRenderer> burst_;
  float burstTime_ = 0.0f;
  engine::Ref<engine::SceneObject> figure_, torso_, head_, armBack_, armFront_, legBack_, legFront_;
  engine::Vector3 torsoAt_;
  float height_;
  float facing_;
  float clock_ = 0.0f;
  float attack_ = 10.0f;
  float hit_ = 10.0f;
  float fall_ = 0.0f;
  bool wasAttacking_ = false;
  engine::Animator::ParameterId isWalking_, isAttacking_, isDead_, isAttack_, isHit_;
  JointPose figurePose_, torsoPose_, headPose_, armBackPose_, armFrontPose_, legBackPose_, legFrontPose_;
};

// A part's picture, rendered from its SVG source, hung with its pivot at the
// joint, at the figure's scale. One copy per part and scale, made once: the
// renderer keeps each picture once, however many enemies show it.
std::shared_ptr<engine::Sprite> Part(const std::string& name, engine::Vector2 pivot, float pixelsPerUnit) {
  static std::map<std::pair<std::string, float>, std::shared_ptr<engine::Sprite>> sized;
  auto& sprite = sized[{name, pixelsPerUnit}];
  if (sprite) return sprite;
  if (auto art = ui_kit::Art(name)) {
    sprite = std::make_shared<engine::Sprite>(*art);
    sprite->id = engine::Sprite::NextId();
  } else {
    sprite = engine::Sprite::Solid(name, 4, 4, {1, 0, 1, 1});
  }
  sprite->pivot = pivot;
  sprite->pixelsPerUnit = pixelsPerUnit;
  return sprite;
}

// A bright ring, the kill's burst, a little wider than the figure is tall.
std::shared_ptr<engine::Sprite> BurstRing(float height) {
  static std::map<float, std::shared_ptr<engine::Sprite>> rings;
  auto& ring = rings[height];
  if (ring) return ring;
  ring = engine::Sprite::FromFunction("kill burst", 64, 64, [](float x, float y) {
    const float r = std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f)) * 2.0f;
    const float a = std::clamp(1.0f - std::abs(r - 0.8f) * 6.0f, 0.0f, 1.0f);
    return engine::Color{1.0f, 1.0f, 1.0f, a};
  });
  ring->pixelsPerUnit = 64.0f / (height * 1.2f);
  return ring;
}

// Each text rises from its own anchor: a text starts over at its anchor's place,
// so texts of one hit (a critical poisoning) must not share one.
engine::TextLabel3D& EffectText(engine::SceneObject& root, const char* name, const engine::Vector3& anchorAt,
                                const char* words, const engine::Color& colour) {
  auto& anchor = root.engine().CreateObject(std::string(name) + " Anchor", &root.transform());
  anchor.transform().SetLocalPosition(anchorAt);
  auto& o = root.engine().CreateObject(name, &anchor.transform());
  // Big enough to read at a glance on a phone, ringed in dark so it holds over sky and grass.
  auto& label = *o.AddComponent<engine::TextLabel3D>(words, 0.5f, colour);
  label.outline = {0.08f, 0.06f, 0.1f, 1.0f};
  label.sortingLayer = draw_layers::kWorldInterface;
  label.sortingOrder = 40;
  o.SetActive(false);
  return label;
}

}  // namespace

SoldierParts BuildSoldierFigure(engine::SceneObject& root, const SoldierLook& look) {
  engine::Engine& e = root.engine();
  SoldierParts parts;
  const float h = look.height;

  // The parts are drawn at a common scale (in pixels of the SVG sources): hips
  // 55 above the feet, the waist 50, the neck 58 above the waist, the head 65 tall.
  const float hipPx = 55.0f * look.limbScale;
  const float waistPx = 50.0f * look.limbScale;
  const float neckPx = 58.0f * look.torsoScale;
  const float shoulderPx = 51.0f * look.torsoScale;
  // The sources are drawn slim; the game's figures are stockier, so every part is widened.
  constexpr float kChest = 1.35f, kLimb = 1.2f;
  const float shoulderXPx = 12.0f * kChest * look.chestScale;
  const float totalPx = waistPx + neckPx + 65.0f * 1.15f * look.headScale;
  const float ppu = totalPx / h;
  const float facing = look.facesLeft ? -1.0f : 1.0f;
  const std::string art = std::string("figure_") + look.figure + "_";

  auto& figure = e.CreateObject("Figure", &root.transform());
  auto joint = [&](const char* name, engine::SceneObject& parent, float xPx, float yPx) -> engine::SceneObject& {
    auto& o = e.CreateObject(name, &parent.transform());
    o.transform().SetLocalPosition({facing * xPx / ppu, yPx / ppu, 0.0f});
    return o;
  };
  auto part = [&](engine::SceneObject& at, const char* name, engine::Vector2 pivot, float scaleX, float scaleY,
                  int order) {
    auto& renderer = SpriteChild(at, std::string(name) + " Art", {0, 0, 0}, Part(art + name, pivot, ppu), order);
    renderer.transform().SetLocalScale({scaleX, scaleY, 1.0f});
    renderer.flipX = look.facesLeft;
    parts.sprites.push_back(&renderer);
  };
  FigureJoints joints;
  joints.figure = &figure;
  joints.height = h;
  joints.legBack = &joint("Back Leg", figure, -7.0f * look.chestScale, hipPx);
  joints.legFront = &joint("Front Leg", figure, 7.0f * look.chestScale, hipPx);
  joints.torso = &joint("Torso", figure, 0.0f, waistPx);
  joints.torsoAt = joints.torso->transform().LocalPosition();
  joints.armBack = &joint("Back Arm", *joints.torso, -shoulderXPx, shoulderPx);
  joints.head = &joint("Head", *joints.torso, 0.0f, neckPx);
  joints.armFront = &joint("Front Arm", *joints.torso, shoulderXPx, shoulderPx);
  // Back to front: the far arm and leg behind the body, the near ones before it.
  part(*joints.armBack, "arm", {0.5f, 6.0f / 56.0f}, kLimb * look.limbScale, look.limbScale, 10);
  part(*joints.legBack, "leg", {0.5f, 5.0f / 60.0f}, kLimb * look.limbScale, look.limbScale, 11);
  part(*joints.legFront, "leg", {0.5f, 5.0f / 60.0f}, kLimb * look.limbScale, look.limbScale, 12);
  part(*joints.torso, "torso", {0.5f, 63.0f / 68.0f}, kChest * look.chestScale, look.torsoScale, 13);
  part(*joints.head, "head", {0.5f, 65.0f / 72.0f}, 1.15f * look.headScale, 1.15f * look.headScale, 14);
  part(*joints.armFront, "arm", {0.5f, 6.0f / 56.0f}, kLimb * look.limbScale, look.limbScale, 15);

  auto& animator = *root.AddComponent<engine::Animator>();
  animator.AddBool("isWalking");
  animator.AddBool("isAttacking");
  animator.AddBool("isDead");
  animator.AddTrigger("isAttack");
  animator.AddTrigger("isHit");
  parts.animator = &animator;
  auto& burstObject = e.CreateObject("Kill Burst", &root.transform());
  burstObject.transform().SetLocalPosition({0.0f, h * 0.55f, -0.1f});
  auto& burst = *burstObject.AddComponent<engine::SpriteRenderer>(BurstRing(h));
  burst.sortingOrder = 35;
  burstObject.SetActive(false);
  root.AddComponent<FigureRig>(animator, joints, burst, look.facesLeft);

  // The soldier's canvas: the health bar over its head, hidden until the first hit.
  auto& canvas = e.CreateObject("Soldier Canvas", &root.transform());
  canvas.transform().SetLocalPosition({0, h + 0.2f, 0});
  SpriteChild(canvas, "Bar Back", {0, 0, 0},
              pictures::Solid("bar back", Px(kBarWidth + 0.1f), Px(kBarHeight + 0.1f), {0.1f, 0.1f, 0.1f, 0.85f},
                              kPixelsPerUnit),
              30)
      .sortingLayer = draw_layers::kWorldInterface;
  auto& fill = SpriteChild(canvas, "Bar Fill", {0, 0, 0},
                           pictures::Solid("bar fill", Px(kBarWidth), Px(kBarHeight),
                                           look.facesLeft ? engine::Color{0.9f, 0.2f, 0.2f, 1} : engine::Color{0.3f, 0.85f, 0.3f, 1},
                                           kPixelsPerUnit),
                           31);
  fill.sortingLayer = draw_layers::kWorldInterface;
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

void AddHealthChangeTexts(engine::SceneObject& root, Soldier& soldier, float height, const engine::Color& damage) {
  root.AddComponent<HealthChangeTexts>(soldier, height + 0.3f, damage, engine::Color{0.45f, 1.0f, 0.45f, 1.0f});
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
  auto& glow = SpriteChild(root, name, {0, height * 0.5f, 0},
                           pictures::Circle(name, Px(height * 1.1f), colour, kPixelsPerUnit), 9);
  glow.sceneObject().SetActive(false);
  return glow.sceneObject();
}

}  // namespace content
