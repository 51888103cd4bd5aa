#include <string>

#include "Concretes/WeaponGear.hpp"
#include "data/content_tables.hpp"
#include "draw_layers.hpp"
#include "engine/core.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"
#include "level/templates/board_templates.hpp"
#include "level/templates/fill_picture_view.hpp"

namespace content {

bool IsBigWeaponGear(WeaponType weaponType) { return Weapon(weaponType).bigGear; }

engine::Template WeaponGearTemplate(WeaponType weaponType, bool big) {
  const WeaponRow& look = Weapon(weaponType);
  const std::string name = "WeaponGear" + look.name + (big ? "Big" : "");
  return {name, [weaponType, big, &look](engine::SceneObject& root) {
            engine::Engine& e = root.engine();
            auto& gear = *root.AddComponent<WeaponGear>();
            gear.SetWeaponType(weaponType);
            gear.SetIsBig(big);
            auto& body = BuildGearBody(root, std::make_shared<engine::Material>(look.gearBody, "Weapon gear"),
                                       big ? gear_shape::kBigToothReach : gear_shape::kToothReach,
                                       big ? gear_shape::kBigToothRadius : gear_shape::kToothRadius);
            BuildGearRoot(root, gear, body, big ? gear_shape::kBigBodyRadius : gear_shape::kBodyRadius);

            // The weapon picture, which pulses after each throw.
            auto& weapon = e.CreateObject("Weapon Sprite", &root.transform());
            weapon.transform().SetLocalPosition({0, 0, -0.2f});
            auto iconSprite = engine::Sprite::Circle("weapon icon", 26, look.gearIcon);
            iconSprite->pixelsPerUnit = 48.0f;
            auto& icon = *weapon.AddComponent<engine::SpriteRenderer>(std::move(iconSprite));
            icon.sortingLayer = draw_layers::kWorldInterface;
            icon.sortingOrder = 8;
            auto& mark = e.CreateObject("Mark", &weapon.transform());
            mark.transform().SetLocalPosition({0, 0, -0.05f});
            auto& markText = *mark.AddComponent<engine::TextLabel3D>(look.mark, 0.26f, engine::Color{0.1f, 0.08f, 0.1f, 1});
            markText.sortingLayer = draw_layers::kWorldInterface;
            markText.sortingOrder = 10;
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
            auto& discRenderer = *disc.AddComponent<engine::SpriteRenderer>(std::move(discSprite));
            discRenderer.sortingLayer = draw_layers::kWorldInterface;
            discRenderer.sortingOrder = 7;
            fill.AddComponent<FillPictureView>(picture, disc);
            gear.SetWeaponImage(&picture);
          }};
}

std::vector<engine::Template> StoreWeaponGearTemplates() {
  std::vector<engine::Template> templates;
  for (const WeaponRow& row : Tables().weapons)
    if (row.inStore) templates.push_back(WeaponGearTemplate(row.type, row.bigGear));
  return templates;
}

}  // namespace content
