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
#include "interface/ui_kit.hpp"
#include "level/templates/combat_values.hpp"

namespace content {

namespace {

// The weapons' pictures (content/art/weapon_<type>.svg, 64 pixels square) at
// about two thirds of a unit across.
constexpr float kWeaponPixelsPerUnit = 96.0f;

std::shared_ptr<engine::Sprite> WeaponPicture(WeaponType type) {
  static std::shared_ptr<engine::Sprite> pictures[kWeaponTypeCount];
  auto& picture = pictures[static_cast<size_t>(type)];
  if (picture) return picture;
  const std::string name = "weapon_" + std::string(WeaponTypeName(type));
  if (auto art = ui_kit::Art(name)) {
    picture = std::make_shared<engine::Sprite>(*art);
    picture->id = engine::Sprite::NextId();
  } else {
    picture = engine::Sprite::Solid(name, 8, 8, {1, 0, 1, 1});
  }
  picture->pixelsPerUnit = kWeaponPixelsPerUnit;
  return picture;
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
  root.AddComponent<engine::SpriteRenderer>(WeaponPicture(type))->sortingOrder = 20;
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
