#include "level/templates/weapon_templates.hpp"

#include <algorithm>
#include <cmath>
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

using Shader = engine::Color (*)(float x, float y);

// The pictures the game draws itself, by the names the weapon table uses; each is
// drawn on a square, top at y = 0.
engine::Color Axe(float x, float y) {
  const float dx = x - 0.5f, dy = y - 0.3f;
  if (dx > 0.0f && dx * dx + dy * dy < 0.09f) return kSteel;
  return Handle(x, y) ? kWood : kClear;
}

engine::Color DoubleAxe(float x, float y) {
  const float dx = x - 0.5f, dy = y - 0.3f;
  if (std::abs(dx) > 0.04f && dx * dx + dy * dy < 0.1f) return kDarkSteel;
  return Handle(x, y) ? kWood : kClear;
}

engine::Color Sword(float x, float y, const engine::Color& blade) {
  if (std::abs(x - 0.5f) < 0.07f && y < 0.68f) return blade;
  if (std::abs(x - 0.5f) < 0.25f && y >= 0.68f && y < 0.75f) return kGold;
  if (std::abs(x - 0.5f) < 0.05f && y >= 0.75f) return kWood;
  return kClear;
}

engine::Color Hammer(float x, float y) {
  if (std::abs(x - 0.5f) < 0.3f && y > 0.05f && y < 0.35f) return kDarkSteel;
  return Handle(x, y) ? kWood : kClear;
}

engine::Color Bomb(float x, float y) {
  const float dx = x - 0.5f, dy = y - 0.58f;
  if (dx * dx + dy * dy < 0.15f) return dx < -0.1f && dy < -0.1f ? engine::Color{0.35f, 0.35f, 0.4f, 1} : engine::Color{0.12f, 0.12f, 0.15f, 1};
  if (std::abs(x - 0.55f) < 0.04f && y > 0.08f && y < 0.2f) return {1.0f, 0.55f, 0.1f, 1};
  return kClear;
}

struct DrawnPicture {
  const char* name;
  Shader shade;
};
constexpr DrawnPicture kDrawnPictures[] = {
    {"axe", Axe},
    {"double_axe", DoubleAxe},
    {"sword", [](float x, float y) { return Sword(x, y, kSteel); }},
    {"blue_sword", [](float x, float y) { return Sword(x, y, {0.45f, 0.7f, 1.0f, 1}); }},
    {"hammer", Hammer},
    {"bomb", Bomb},
};

// The thrown weapon's picture its row names: one the game draws, else a picture
// of content/art/ by its file name.
std::shared_ptr<engine::Sprite> WeaponPicture(const WeaponRow& row) {
  for (const DrawnPicture& drawn : kDrawnPictures)
    if (row.picture == drawn.name) {
      auto sprite = engine::Sprite::FromFunction(row.name, kWeaponPixels, kWeaponPixels, drawn.shade);
      sprite->pixelsPerUnit = kWeaponPixelsPerUnit;
      return sprite;
    }
  std::shared_ptr<engine::Sprite> art = ui_kit::Art(row.picture);
  if (!art) throw std::runtime_error("weapons.json " + row.name + ".picture: \"" + row.picture +
                                     "\" is neither a drawn picture nor a file of content/art/");
  auto sprite = std::make_shared<engine::Sprite>(*art);
  sprite->id = engine::Sprite::NextId();  // a size of its own
  // As large as the drawn pictures, whatever the file's size.
  sprite->pixelsPerUnit = kWeaponPixelsPerUnit * static_cast<float>(std::max(art->width, art->height)) /
                          static_cast<float>(kWeaponPixels);
  return sprite;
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

void BuildWeapon(engine::SceneObject& root, const WeaponRow& row) {
  engine::Engine& e = root.engine();
  const ContentTables& tables = Tables();
  root.AddComponent<engine::SpriteRenderer>(WeaponPicture(row))->sortingOrder = 20;
  auto& collider = *root.AddComponent<engine::CircleCollider2D>(tables.hitRadius);
  collider.SetTrigger(true);
  // A weapon covers up to a fifth of a unit per frame at 60 frames a second, and
  // more on a slow frame: it sweeps its path so that it cannot step past an enemy.
  collider.SetContinuous(true);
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
