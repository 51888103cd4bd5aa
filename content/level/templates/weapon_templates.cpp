#include "level/collision_layers.hpp"
#include "level/templates/weapon_templates.hpp"

#include <cmath>
#include <memory>
#include <string>

#include "Concretes/WeaponController.hpp"
#include "Concretes/WeaponPoolManager.hpp"
#include "engine/core.hpp"
#include "engine/physics2d.hpp"
#include "engine/render.hpp"
#include "engine/routine.hpp"
#include "level/templates/combat_values.hpp"

namespace content {

namespace {

constexpr int kWeaponPixels = 32;
constexpr float kWeaponPixelsPerUnit = 48.0f;

const engine::Color kClear{0, 0, 0, 0};
const engine::Color kWood{0.55f, 0.35f, 0.18f, 1};
const engine::Color kSteel{0.8f, 0.83f, 0.88f, 1};
const engine::Color kDarkSteel{0.5f, 0.53f, 0.58f, 1};
const engine::Color kGold{0.95f, 0.78f, 0.25f, 1};

bool Handle(float x, float y) { return std::abs(x - 0.5f) < 0.06f && y > 0.15f; }

// Each picture is drawn on a square, top at y = 0.
engine::Color Shade(WeaponType type, float x, float y) {
  switch (type) {
    case WeaponType::Axe: {
      const float dx = x - 0.5f, dy = y - 0.3f;
      if (dx > 0.0f && dx * dx + dy * dy < 0.09f) return kSteel;
      return Handle(x, y) ? kWood : kClear;
    }
    case WeaponType::DoubleAxe: {
      const float dx = x - 0.5f, dy = y - 0.3f;
      if (std::abs(dx) > 0.04f && dx * dx + dy * dy < 0.1f) return kDarkSteel;
      return Handle(x, y) ? kWood : kClear;
    }
    case WeaponType::Sword:
    case WeaponType::Sword2: {
      const engine::Color blade = type == WeaponType::Sword ? kSteel : engine::Color{0.45f, 0.7f, 1.0f, 1};
      if (std::abs(x - 0.5f) < 0.07f && y < 0.68f) return blade;
      if (std::abs(x - 0.5f) < 0.25f && y >= 0.68f && y < 0.75f) return kGold;
      if (std::abs(x - 0.5f) < 0.05f && y >= 0.75f) return kWood;
      return kClear;
    }
    case WeaponType::Hammer:
      if (std::abs(x - 0.5f) < 0.3f && y > 0.05f && y < 0.35f) return kDarkSteel;
      return Handle(x, y) ? kWood : kClear;
    case WeaponType::Bomb: {
      const float dx = x - 0.5f, dy = y - 0.58f;
      if (dx * dx + dy * dy < 0.15f) return dx < -0.1f && dy < -0.1f ? engine::Color{0.35f, 0.35f, 0.4f, 1} : engine::Color{0.12f, 0.12f, 0.15f, 1};
      if (std::abs(x - 0.55f) < 0.04f && y > 0.08f && y < 0.2f) return {1.0f, 0.55f, 0.1f, 1};
      return kClear;
    }
  }
  return kClear;
}

// A bomb's blast: a flash and a burst of sparks, which hides itself once played.
class ExplosionEffect : public engine::Component {
 public:
  ExplosionEffect(engine::ParticleEffect& sparks, engine::SpriteRenderer& flash) : sparks_(sparks), flash_(flash) {}
  void OnEnabled() override {
    if (sparks_) sparks_->Play();
    StartRoutine(Fade());
  }

 private:
  engine::Routine Fade() {
    for (float t = 0.0f; t < kDuration; t += engine().time().DeltaTime()) {
      if (flash_) {
        const float k = t / kDuration;
        flash_->SetColor({1.0f, 0.75f, 0.3f, 0.8f * (1.0f - k)});
        flash_->transform().SetLocalScale(engine::Vector3(0.6f + 0.8f * k));
      }
      co_await engine::NextFrame{};
    }
    sceneObject().SetActive(false);
  }

  static constexpr float kDuration = 0.5f;
  engine::Ref<engine::ParticleEffect> sparks_;
  engine::Ref<engine::SpriteRenderer> flash_;
};

void BuildWeapon(engine::SceneObject& root, WeaponType type) {
  engine::Engine& e = root.engine();
  const CombatValues& values = Combat();
  auto sprite = engine::Sprite::FromFunction(std::string(WeaponTypeName(type)), kWeaponPixels, kWeaponPixels,
                                             [type](float x, float y) { return Shade(type, x, y); });
  sprite->pixelsPerUnit = kWeaponPixelsPerUnit;
  root.AddComponent<engine::SpriteRenderer>(std::move(sprite))->sortingOrder = 20;
  auto& collider = *root.AddComponent<engine::CircleCollider2D>(values.weapons.hitRadius);
  collider.SetTrigger(true);
  // A weapon covers up to a fifth of a unit per frame at 60 frames a second, and
  // more on a slow frame: it sweeps its path so that it cannot step past an enemy.
  collider.SetContinuous(true);
  collider.SetLayer(collision_layers::kWeapon);
  auto& weapon = *root.AddComponent<WeaponController>();
  weapon.SetWeaponType(type);
  weapon.SetCollider(&collider);
  weapon.SetDamage(values.weapons.damage[static_cast<size_t>(type)]);
  if (type == WeaponType::Bomb) {
    auto& blast = e.CreateObject("Explosion", &root.transform());
    auto& sparks = *blast.AddComponent<engine::ParticleEffect>();
    sparks.count = 24;
    sparks.speed = 4.0f;
    sparks.lifetime = 0.45f;
    sparks.color = {1.0f, 0.6f, 0.15f, 1};
    auto flashSprite = engine::Sprite::Circle("blast", 40, engine::Color::White());
    flashSprite->pixelsPerUnit = 40.0f;
    auto& flash = *blast.AddComponent<engine::SpriteRenderer>(std::move(flashSprite));
    flash.sortingOrder = 25;
    blast.AddComponent<ExplosionEffect>(sparks, flash);
    blast.SetActive(false);
    weapon.SetExplosionVfx(&blast);
  }
}

}  // namespace

engine::Template WeaponTemplate(WeaponType type) {
  return {std::string(WeaponTypeName(type)), [type](engine::SceneObject& root) { BuildWeapon(root, type); }};
}

void BuildWeaponPools(engine::Engine& engine, engine::Transform& parent) {
  const WeaponValues& values = Combat().weapons;
  auto& pools = engine.CreateObject("Weapon Pools", &parent);
  for (int32_t i = 0; i < kWeaponTypeCount; ++i) {
    const auto type = static_cast<WeaponType>(i);
    auto& pool = *engine.CreateObject(std::string(WeaponTypeName(type)) + " Pool", &pools.transform())
                      .AddComponent<WeaponPoolManager>();
    pool.SetWeaponType(type);
    pool.SetPrefab(WeaponTemplate(type));
    pool.SetFirstTimeSpawnCount(values.poolFirstTimeSpawnCount);
    pool.SetSpawnCount(values.poolSpawnCount);
  }
}

}  // namespace content
