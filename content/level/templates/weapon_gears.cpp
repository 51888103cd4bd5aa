#include <string>

#include "Concretes/WeaponGear.hpp"
#include "engine/core.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "level/templates/board_templates.hpp"
#include "level/templates/fill_picture_view.hpp"

namespace content {

namespace {

struct WeaponLook {
  const char* mark;
  engine::Color body;
  engine::Color icon;
};

WeaponLook LookOf(WeaponType type) {
  switch (type) {
    case WeaponType::Axe: return {"AX", {0.55f, 0.36f, 0.2f, 1}, {0.85f, 0.85f, 0.9f, 1}};
    case WeaponType::Sword: return {"SW", {0.3f, 0.45f, 0.7f, 1}, {0.9f, 0.92f, 1.0f, 1}};
    case WeaponType::DoubleAxe: return {"DA", {0.5f, 0.25f, 0.45f, 1}, {0.95f, 0.8f, 0.9f, 1}};
    case WeaponType::Hammer: return {"HM", {0.35f, 0.35f, 0.38f, 1}, {0.95f, 0.75f, 0.3f, 1}};
    case WeaponType::Bomb: return {"BM", {0.2f, 0.2f, 0.22f, 1}, {1.0f, 0.45f, 0.2f, 1}};
    case WeaponType::Sword2: return {"S2", {0.2f, 0.5f, 0.45f, 1}, {0.85f, 1.0f, 0.95f, 1}};
  }
  return {"?", {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}};
}

}  // namespace

bool IsBigWeaponGear(WeaponType weaponType) {
  return weaponType == WeaponType::DoubleAxe || weaponType == WeaponType::Hammer;
}

engine::Template WeaponGearTemplate(WeaponType weaponType, bool big) {
  const std::string name = std::string("WeaponGear") + std::string(WeaponTypeName(weaponType)) + (big ? "Big" : "");
  return {name, [weaponType, big](engine::SceneObject& root) {
            engine::Engine& e = root.engine();
            const WeaponLook look = LookOf(weaponType);
            auto& gear = *root.AddComponent<WeaponGear>();
            gear.SetWeaponType(weaponType);
            gear.SetIsBig(big);
            auto& body = BuildGearBody(root, std::make_shared<engine::Material>(look.body, "Weapon gear"),
                                       big ? gear_shape::kBigToothReach : gear_shape::kToothReach,
                                       big ? gear_shape::kBigToothRadius : gear_shape::kToothRadius);
            BuildGearRoot(root, gear, body, big ? gear_shape::kBigBodyRadius : gear_shape::kBodyRadius);

            // The weapon picture, which pulses after each throw.
            auto& weapon = e.CreateObject("Weapon Sprite", &root.transform());
            weapon.transform().SetLocalPosition({0, 0, -0.2f});
            auto iconSprite = engine::Sprite::Circle("weapon icon", 26, look.icon);
            iconSprite->pixelsPerUnit = 48.0f;
            weapon.AddComponent<engine::SpriteRenderer>(std::move(iconSprite))->sortingOrder = 8;
            auto& mark = e.CreateObject("Mark", &weapon.transform());
            mark.transform().SetLocalPosition({0, 0, -0.05f});
            mark.AddComponent<engine::TextLabel3D>(look.mark, 0.26f, engine::Color{0.1f, 0.08f, 0.1f, 1})->sortingOrder = 10;
            gear.SetWeaponSprite(&weapon);

            // The fill picture: the interface image the gear fills, drawn as a
            // ring of light growing over the weapon.
            auto& fill = e.CreateObject("Weapon Image", &root.transform());
            auto& picture = *fill.AddComponent<engine::Image>();
            picture.fillMethod = engine::FillMethod::Radial360;
            picture.SetFillAmount(0.0f);
            picture.raycastTarget = false;
            auto& disc = e.CreateObject("Fill Disc", &fill.transform());
            disc.transform().SetLocalPosition({0, 0, -0.18f});
            disc.transform().SetLocalScale({0, 0, 1});
            auto discSprite = engine::Sprite::Circle("weapon fill", 32, {1.0f, 0.95f, 0.55f, 0.85f});
            discSprite->pixelsPerUnit = 32.0f;
            disc.AddComponent<engine::SpriteRenderer>(std::move(discSprite))->sortingOrder = 7;
            fill.AddComponent<FillPictureView>(picture, disc);
            gear.SetWeaponImage(&picture);
          }};
}

std::vector<engine::Template> StoreWeaponGearTemplates() {
  std::vector<engine::Template> templates;
  for (WeaponType type : {WeaponType::Sword, WeaponType::DoubleAxe, WeaponType::Hammer, WeaponType::Bomb,
                          WeaponType::Sword2})
    templates.push_back(WeaponGearTemplate(type, IsBigWeaponGear(type)));
  return templates;
}

}  // namespace content
