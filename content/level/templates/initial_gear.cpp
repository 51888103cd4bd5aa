#include <cmath>
#include <string>

#include "level/collision_layers.hpp"
#include "Concretes/GearRotater.hpp"
#include "engine/core.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "level/templates/board_templates.hpp"

namespace content {

// The driving gear: it spins about its own z axis (the board's normal), so its
// teeth lie in its x-y plane. Nothing turns it and nothing picks it up, so it
// has no sphere of its own.
engine::Template InitialGearTemplate() {
  return {"InitialGear", [](engine::SceneObject& root) {
            engine::Engine& e = root.engine();
            root.AddComponent<engine::RigidBody>();
            root.AddComponent<GearRotater>()->SetIsInitialGear(true);
            auto& model = e.CreateObject("Model", &root.transform());
            model.transform().SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
            model.AddComponent<engine::MeshRenderer>(
                engine::Mesh::Gear(gear_shape::kTeeth, gear_shape::kOuterRadius, 0.44f, 0.24f, 0.2f),
                std::make_shared<engine::Material>(engine::Color{0.78f, 0.16f, 0.16f, 1}, "Initial gear"));
            for (int t = 0; t < gear_shape::kTeeth; ++t) {
              auto& tooth = e.CreateObject("Tooth " + std::to_string(t), &root.transform());
              const float a = 2.0f * engine::kPi / gear_shape::kTeeth * static_cast<float>(t);
              tooth.transform().SetLocalPosition(
                  {gear_shape::kToothReach * std::cos(a), gear_shape::kToothReach * std::sin(a), 0.0f});
              tooth.SetTag("Tooth");
              auto& collider = *tooth.AddComponent<engine::SphereCollider>(gear_shape::kToothRadius);
              collider.SetTrigger(true);
              collider.SetRaycastTarget(false);
              collider.SetLayer(collision_layers::kGearTeeth);
            }
          }};
}

}  // namespace content
