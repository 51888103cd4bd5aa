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
            // Drawn as the drive: a dark steel wheel with a brass hub, brass spokes
            // and a bolt on the axle, apart from every gear it turns.
            model.AddComponent<engine::MeshRenderer>(
                engine::Mesh::Gear(gear_shape::kDrawnTeeth, gear_shape::kOuterRadius, gear_shape::kRootRadius, 0.26f,
                                   0.22f),
                std::make_shared<engine::Material>(engine::Color{0.34f, 0.36f, 0.42f, 1}, "Drive wheel"));
            const auto brass = std::make_shared<engine::Material>(engine::Color{0.92f, 0.68f, 0.2f, 1}, "Drive brass");
            AddSpokes(model, 0.2f, 0.52f, 0.14f, brass);
            auto& hub = e.CreateObject("Hub", &model.transform());
            hub.transform().SetLocalPosition({0.0f, 0.2f, 0.0f});
            hub.AddComponent<engine::MeshRenderer>(engine::Mesh::Cylinder(0.22f, 0.1f), brass);
            auto& bolt = e.CreateObject("Axle Bolt", &model.transform());
            bolt.transform().SetLocalPosition({0.0f, 0.27f, 0.0f});
            bolt.AddComponent<engine::MeshRenderer>(
                engine::Mesh::Cylinder(0.1f, 0.08f, 6),
                std::make_shared<engine::Material>(engine::Color{0.2f, 0.2f, 0.24f, 1}, "Drive bolt"));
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
