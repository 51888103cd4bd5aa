/*
 * Builds the templates for gears that carry a weapon, taking colours, picture and name from the
 * weapon's table row. Running a template creates the gear component and its body first, then hangs
 * a disc with the weapon's picture and a ring of lamps on the root, and hands the gear the disc
 * and the Image whose fill the ring shows. Icon and lamp sprites are kept in function statics, so
 * gears share them.
 */
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Concretes/WeaponGear.hpp"
#include "data/content_tables.hpp"
#include "draw_layers.hpp"
#include "engine/core.hpp"
#include "engine/math.hpp"
#include "engine/render.hpp"
#include "level/templates/shared_pictures.hpp"
#include "engine/ui.hpp"
#include "interface/ui_kit.hpp"
#include "level/templates/board_templates.hpp"
#include "level/templates/fill_picture_view.hpp"

namespace content {

namespace {

constexpr int kFillLamps = 16;

// The weapon's picture, as the thrown weapon shows it, sized for a gear's face.
std::shared_ptr<engine::Sprite> WeaponIcon(const WeaponRow& row) {
  static std::map<std::string, std::shared_ptr<engine::Sprite>> icons;
  // The first request for a picture inserts a null entry, which the code below fills through this
  // reference; later calls return the same sprite.
  auto& icon = icons[row.picture];
  if (icon) return icon;
  if (auto art = ui_kit::Art(row.picture)) {
    // Copied and given its own id because the scale is changed below: writing to the art itself
    // would resize it for its other users.
    icon = std::make_shared<engine::Sprite>(*art);
    icon->id = engine::Sprite::NextId();
  } else {
    icon = engine::Sprite::Solid(row.picture, 8, 8, {1, 0, 1, 1});
  }
  // Dividing by the width makes every icon half a unit wide at any resolution: 64 pixels give 128
  // per unit, the 8-pixel magenta square gives 16.
  icon->pixelsPerUnit = static_cast<float>(icon->width) / 0.5f;
  return icon;
}

// One lamp of the fill ring: a short bar along the rim.
std::shared_ptr<engine::Sprite> LampPicture() {
  static const auto lamp = [] {
    auto p = engine::Sprite::Solid("fill lamp", 6, 12, engine::Color::White());
    // This comes to 100 pixels per unit, so the bar measures 0.06 by 0.12.
    p->pixelsPerUnit = 6.0f / 0.06f;
    return p;
  }();
  return lamp;
}

}  // namespace

bool IsBigWeaponGear(WeaponType weaponType) { return Weapon(weaponType).bigGear; }

engine::Template WeaponGearTemplate(WeaponType weaponType, bool big) {
  const WeaponRow& look = Weapon(weaponType);
  const std::string name = "WeaponGear" + look.name + (big ? "Big" : "");
  // The row is captured by reference, so it must stay in place for as long as the template can be
  // run.
  return {name, [weaponType, big, &look](engine::SceneObject& root) {
            engine::Engine& e = root.engine();
            auto& gear = *root.AddComponent<WeaponGear>();
            gear.SetWeaponType(weaponType);
            gear.SetIsBig(big);
            auto& body = BuildGearBody(root, std::make_shared<engine::Material>(look.gearBody, "Weapon gear"),
                                       big ? gear_shape::kBigToothReach : gear_shape::kToothReach,
                                       big ? gear_shape::kBigToothRadius : gear_shape::kToothRadius);
            BuildGearRoot(root, gear, body, big ? gear_shape::kBigBodyRadius : gear_shape::kBodyRadius);

            // The weapon's own picture on a light disc, which pulses after each throw.
            auto& weapon = e.CreateObject("Weapon Sprite", &root.transform());
            weapon.transform().SetLocalPosition({0, 0, -0.2f});
            auto& icon = *weapon.AddComponent<engine::SpriteRenderer>(
                pictures::Circle("weapon icon", 48, look.gearIcon, 48.0f / 0.6f));
            icon.sortingLayer = draw_layers::kWorldInterface;
            icon.sortingOrder = 8;
            // A child of the disc, so it follows the disc's pulse. Its depth adds up to -0.25,
            // ahead of the lamps at -0.22 and the disc at -0.2, which agrees with the sorting
            // orders 10, 9 and 8.
            auto& mark = e.CreateObject("Weapon Picture", &weapon.transform());
            mark.transform().SetLocalPosition({0, 0, -0.05f});
            auto& weaponPicture = *mark.AddComponent<engine::SpriteRenderer>(WeaponIcon(look));
            weaponPicture.sortingLayer = draw_layers::kWorldInterface;
            weaponPicture.sortingOrder = 10;
            gear.SetWeaponSprite(&weapon);

            // The fill picture: the interface image the gear fills, drawn as a
            // ring of lamps round the weapon lighting up as it fills.
            auto& fill = e.CreateObject("Weapon Image", &root.transform());
            auto& picture = *fill.AddComponent<engine::Image>();
            picture.fillMethod = engine::FillMethod::Radial360;
            picture.SetFillAmount(0.0f);
            picture.raycastTarget = false;
            std::vector<engine::SpriteRenderer*> lamps;
            for (int i = 0; i < kFillLamps; ++i) {
              auto& lamp = e.CreateObject("Fill Lamp", &fill.transform());
              // Clockwise from the top.
              const float a = engine::kPi * 0.5f - 2.0f * engine::kPi * (static_cast<float>(i) + 0.5f) / kFillLamps;
              // The half step puts lamp 0 at 78.75 degrees and lamp 15 at 101.25, either side of
              // the top. Turning each lamp by its own angle points the short side outwards and
              // lays the long side along the rim.
              lamp.transform().SetLocalPosition({0.37f * std::cos(a), 0.37f * std::sin(a), -0.22f});
              lamp.transform().SetLocalEulerAngles({0.0f, 0.0f, a * 180.0f / engine::kPi});
              auto& renderer = *lamp.AddComponent<engine::SpriteRenderer>(LampPicture(), FillPictureView::kDark);
              renderer.sortingLayer = draw_layers::kWorldInterface;
              renderer.sortingOrder = 9;
              lamps.push_back(&renderer);
            }
            fill.AddComponent<FillPictureView>(picture, std::move(lamps));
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
