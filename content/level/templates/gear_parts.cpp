#include <cmath>
#include <string>

#include "level/collision_layers.hpp"
#include "Concretes/GearBase.hpp"
#include "Concretes/GearRotater.hpp"
#include "engine/core.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "level/templates/board_templates.hpp"

namespace content {

namespace {
std::shared_ptr<const engine::Mesh> GearMesh() {
  static const auto mesh = engine::Mesh::Gear(gear_shape::kTeeth, gear_shape::kOuterRadius, 0.44f, 0.2f, 0.16f);
  return mesh;
}
}  // namespace

engine::SceneObject& BuildGearBody(engine::SceneObject& root, const std::shared_ptr<engine::Material>& material,
                                   float toothReach, float toothRadius) {
  engine::Engine& e = root.engine();
  auto& body = e.CreateObject("Body", &root.transform());
  body.AddComponent<engine::MeshRenderer>(GearMesh(), material);
  // The teeth lie in the body's x-z plane around its axle (local y).
  for (int t = 0; t < gear_shape::kTeeth; ++t) {
    auto& tooth = e.CreateObject("Tooth " + std::to_string(t), &body.transform());
    const float a = 2.0f * engine::kPi / gear_shape::kTeeth * static_cast<float>(t);
    tooth.transform().SetLocalPosition({toothReach * std::cos(a), 0.0f, toothReach * std::sin(a)});
    tooth.SetTag("Tooth");
    auto& collider = *tooth.AddComponent<engine::SphereCollider>(toothRadius);
    collider.SetTrigger(true);
    collider.SetRaycastTarget(false);
    collider.SetLayer(collision_layers::kGearTeeth);
  }
  return body;
}

void BuildGearRoot(engine::SceneObject& root, GearBase& gear, engine::SceneObject& body, float bodyRadius) {
  engine::Engine& e = root.engine();
  root.AddComponent<engine::RigidBody>();
  auto& sphere = *root.AddComponent<engine::SphereCollider>(bodyRadius);
  sphere.SetTrigger(true);
  sphere.SetLayer(collision_layers::kGear);
  auto& rotater = *root.AddComponent<GearRotater>();
  rotater.SetBaseGear(&gear);
  rotater.SetGearTransform(&body);
  gear.SetGearTransform(&body);
  gear.SetMeshRenderer(body.GetComponent<engine::MeshRenderer>().Get());

  auto& hit = e.CreateObject("Hit VFX", &root.transform());
  auto& hitEffect = *hit.AddComponent<engine::ParticleEffect>();
  hitEffect.count = 10;
  hitEffect.speed = 2.0f;
  hitEffect.lifetime = 0.35f;
  hitEffect.gravity = 0.0f;
  hitEffect.color = {0.9f, 0.9f, 0.95f, 1.0f};
  gear.SetHitVFX(&hitEffect);
  auto& merge = e.CreateObject("Merge VFX", &root.transform());
  auto& mergeEffect = *merge.AddComponent<engine::ParticleEffect>();
  mergeEffect.count = 24;
  mergeEffect.speed = 3.5f;
  mergeEffect.lifetime = 0.6f;
  gear.SetMergeVFX(&mergeEffect);
}

}  // namespace content
