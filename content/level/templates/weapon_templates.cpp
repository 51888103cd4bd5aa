#include "level/collision_layers.hpp"
#include "level/templates/weapon_templates.hpp"

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "Concretes/WeaponController.hpp"
#include "Concretes/WeaponPoolManager.hpp"
#include "engine/core.hpp"
#include "engine/physics2d.hpp"
#include "engine/render.hpp"
#include "engine/routine.hpp"
#include "data/content_tables.hpp"
#include "interface/ui_kit.hpp"
#include "level/feedback_effects.hpp"
#include "level/templates/shared_pictures.hpp"

namespace content {

namespace {

// The weapons' pictures (content/art/weapon_<type>.svg, 64 pixels square) at
// about two thirds of a unit across.
constexpr float kWeaponPixelsPerUnit = 96.0f;

// The thrown weapon's picture: the file of content/art/ its row names, one
// picture for every copy of the weapon.
std::shared_ptr<engine::Sprite> WeaponPicture(const WeaponRow& row) {
  static std::map<std::string, std::shared_ptr<engine::Sprite>> pictures;
  auto& picture = pictures[row.picture];
  if (picture) return picture;
  std::shared_ptr<engine::Sprite> art = ui_kit::Art(row.picture);
  if (!art) throw std::runtime_error("weapons.json " + row.name + ".picture: no " + row.picture + ".svg in content/art/");
  picture = std::make_shared<engine::Sprite>(*art);
  picture->id = engine::Sprite::NextId();  // a size of its own
  picture->pixelsPerUnit = kWeaponPixelsPerUnit;
  return picture;
}

// A bomb's blast: a flash and a burst of sparks, which hides itself once played.
class ExplosionEffect : public engine::Component {
 public:
  ExplosionEffect(engine::ParticleEffect& sparks, engine::SpriteRenderer& flash) : sparks_(sparks), flash_(flash) {}
  void OnEnabled() override {
    if (sparks_) sparks_->Play();
    // The blast shakes the battlefield.
    if (auto shake = engine().FindObjectOfType<BattlefieldShake>()) shake->Shake();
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

void BuildWeapon(engine::SceneObject& root, const WeaponRow& row) {
  engine::Engine& e = root.engine();
  const ContentTables& tables = Tables();
  root.AddComponent<engine::SpriteRenderer>(WeaponPicture(row))->sortingOrder = 20;
  auto& collider = *root.AddComponent<engine::CircleCollider2D>(tables.hitRadius);
  collider.SetTrigger(true);
  // A weapon covers up to a fifth of a unit per frame at 60 frames a second, and
  // more on a slow frame: it sweeps its path so that it cannot step past an enemy.
  collider.SetContinuous(true);
  collider.SetLayer(collision_layers::kWeapon);
  auto& weapon = *root.AddComponent<WeaponController>();
  weapon.SetWeaponType(row.type);
  weapon.SetCollider(&collider);
  weapon.SetDamage(row.damage);
  weapon.SetExplodes(row.explodes);
  if (row.explodes) {
    auto& blast = e.CreateObject("Explosion", &root.transform());
    auto& sparks = *blast.AddComponent<engine::ParticleEffect>();
    sparks.count = 24;
    sparks.speed = 4.0f;
    sparks.lifetime = 0.45f;
    sparks.color = {1.0f, 0.6f, 0.15f, 1};
    auto& flash = *blast.AddComponent<engine::SpriteRenderer>(pictures::Circle("blast", 40, engine::Color::White(), 40.0f));
    flash.sortingOrder = 25;
    blast.AddComponent<ExplosionEffect>(sparks, flash);
    blast.SetActive(false);
    weapon.SetExplosionVfx(&blast);
  }
}

}  // namespace

engine::Template WeaponTemplate(WeaponType type) {
  const WeaponRow& row = Weapon(type);
  return {row.name, [&row](engine::SceneObject& root) { BuildWeapon(root, row); }};
}

void BuildWeaponPools(engine::Engine& engine, engine::Transform& parent) {
  const ContentTables& tables = Tables();
  auto& pools = engine.CreateObject("Weapon Pools", &parent);
  for (const WeaponRow& row : tables.weapons) {
    auto& pool = *engine.CreateObject(row.name + " Pool", &pools.transform()).AddComponent<WeaponPoolManager>();
    pool.SetWeaponType(row.type);
    pool.SetPrefab(WeaponTemplate(row.type));
    pool.SetFirstTimeSpawnCount(tables.poolFirstTimeSpawnCount);
    pool.SetSpawnCount(tables.poolSpawnCount);
  }
}

}  // namespace content
