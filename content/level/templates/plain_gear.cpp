/*
 * Makes the template of a gear that carries its value on a badge. The callback adds the Gear,
 * builds the body, lets BuildGearRoot connect the two, then adds the badge and label and hands the
 * label to the gear.
 */
#include "Concretes/Gear.hpp"
#include "draw_layers.hpp"
#include "engine/core.hpp"
#include "engine/render.hpp"
#include "level/templates/board_templates.hpp"
#include "level/templates/shared_pictures.hpp"

namespace content {

engine::Template PlainGearTemplate() {
  return {"Gear", [](engine::SceneObject& root) {
            auto& gear = *root.AddComponent<Gear>();
            // Each gear gets a material of its own, unlike the badge picture, which all copies
            // share.
            auto& body = BuildGearBody(root, std::make_shared<engine::Material>(), gear_shape::kToothReach,
                                       gear_shape::kToothRadius);
            BuildGearRoot(root, gear, body, gear_shape::kBodyRadius);
            // The value on a light badge, readable on every colour.
            engine::Engine& e = root.engine();
            auto& badge = e.CreateObject("Value Badge", &root.transform());
            badge.transform().SetLocalPosition({0, 0, -0.25f});
            // 24 pixels at 48 a unit make a badge half a unit wide.
            auto& badgeRenderer = *badge.AddComponent<engine::SpriteRenderer>(
                pictures::Circle("value badge", 24, {0.97f, 0.97f, 0.95f, 1}, 48.0f));
            badgeRenderer.sortingLayer = draw_layers::kWorldInterface;
            badgeRenderer.sortingOrder = 8;
            auto& label = e.CreateObject("Value", &root.transform());
            label.transform().SetLocalPosition({0, 0, -0.3f});
            auto& text = *label.AddComponent<engine::TextLabel3D>("1", 0.38f, engine::Color{0.08f, 0.08f, 0.1f, 1});
            text.sortingLayer = draw_layers::kWorldInterface;
            // One above the badge on the same sorting layer, so the number is drawn over it.
            text.sortingOrder = 9;
            gear.SetGearValueText(&text);
          }};
}

}  // namespace content
