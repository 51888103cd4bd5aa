#include "level/templates/board_templates.hpp"

namespace content {

std::vector<std::shared_ptr<engine::Material>> GearMaterials() {
  // Light to dark as the value rises, hues from a palette that stays apart for
  // the common kinds of colour blindness.
  static const engine::Color kByValue[10] = {
      {0.90f, 0.90f, 0.88f, 1}, {0.98f, 0.86f, 0.25f, 1}, {0.93f, 0.60f, 0.00f, 1}, {0.40f, 0.73f, 0.93f, 1},
      {0.00f, 0.62f, 0.45f, 1}, {0.84f, 0.37f, 0.00f, 1}, {0.80f, 0.47f, 0.65f, 1}, {0.00f, 0.40f, 0.72f, 1},
      {0.45f, 0.27f, 0.12f, 1}, {0.16f, 0.14f, 0.20f, 1},
  };
  std::vector<std::shared_ptr<engine::Material>> materials;
  for (int v = 0; v < 10; ++v)
    materials.push_back(std::make_shared<engine::Material>(kByValue[v], "Gear " + std::to_string(v + 1)));
  return materials;
}

std::shared_ptr<engine::Material> StaticGearMaterial() {
  return std::make_shared<engine::Material>(engine::Color{0.42f, 0.44f, 0.48f, 1}, "Static gear");
}

}  // namespace content
