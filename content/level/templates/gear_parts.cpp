/*
 * Builds what gear templates have in common. BuildGearBody comes first and makes the turning body
 * with its drawn wheel, spokes and tooth triggers; BuildGearRoot then takes that body and adds the
 * root's sphere, rotater, glow, spark and effects. The rotater gets the body while GearChainView
 * gets the wheel, so the half-tooth offset and the gear's own turning stay on separate objects.
 * The gear mesh, the spoke material and the glow picture are function statics, made once and
 * shared.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "level/collision_layers.hpp"
#include "Concretes/GearBase.hpp"
#include "Concretes/GearRotater.hpp"
#include "engine/core.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "level/templates/board_templates.hpp"
#include "level/templates/gear_chain_view.hpp"
#include "level/templates/gear_step_spark.hpp"

namespace content {

namespace {
std::shared_ptr<const engine::Mesh> GearMesh() {
  static const auto mesh = engine::Mesh::Gear(gear_shape::kDrawnTeeth, gear_shape::kOuterRadius,
                                              gear_shape::kRootRadius, 0.2f, 0.16f);
  return mesh;
}

// A soft warm halo a little wider than the gear.
std::shared_ptr<engine::Sprite> ChainGlowPicture() {
  static const auto picture = [] {
    auto p = engine::Sprite::FromFunction("chain glow", 64, 64, [](float x, float y) {
      const float r = std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f)) * 2.0f;
      // r is 0 at the centre and 1 at the middle of each edge. Alpha holds at 0.75 out to r = 2/3,
      // then falls to 0 at r = 1; at r = 0.8 it is 0.2 * 3 * 0.75 = 0.45.
      const float a = r > 1.0f ? 0.0f : std::min(1.0f, (1.0f - r) * 3.0f) * 0.75f;
      return engine::Color{1.0f, 0.78f, 0.3f, a};
    });
    // Makes the 64 pixels span 1.5 units.
    p->pixelsPerUnit = 64.0f / 1.5f;
    return p;
  }();
  return picture;
}

std::shared_ptr<engine::Material> SpokeMaterial() {
  static const auto material = std::make_shared<engine::Material>(engine::Color{0.16f, 0.15f, 0.18f, 1}, "Gear spokes");
  return material;
}
}  // namespace

void AddSpokes(engine::SceneObject& wheel, float inner, float outer, float faceY,
               const std::shared_ptr<engine::Material>& material) {
  // A unit cube shared by all spokes; each spoke's local scale gives it its real size.
  static const auto spoke = engine::Mesh::Box({1.0f, 1.0f, 1.0f});
  for (int i = 0; i < 3; ++i) {
    // Three spokes: a 45 degree step never lands on the same picture, so every step shows.
    auto& o = wheel.engine().CreateObject("Spoke " + std::to_string(i), &wheel.transform());
    // The spokes stand at 90, 210 and 330 degrees.
    const float a = 2.0f * engine::kPi / 3.0f * static_cast<float>(i) + engine::kPi * 0.5f;
    // The box is placed by its middle: inner 0.2 and outer 0.5 put it 0.35 from the axle with a
    // length of 0.3.
    const float mid = (inner + outer) * 0.5f;
    o.transform().SetLocalPosition({mid * std::cos(a), faceY, mid * std::sin(a)});
    // The box's long side is its local x, so it is turned by -a about y to lie along the radius.
    o.transform().SetLocalEulerAngles({0.0f, -a * 180.0f / engine::kPi, 0.0f});
    o.transform().SetLocalScale({outer - inner, 0.04f, 0.07f});
    o.AddComponent<engine::MeshRenderer>(spoke, material);
  }
}

// The wheel has to stay the first object created under the body, before the teeth, because
// BuildGearRoot finds it as the first child.
engine::SceneObject& BuildGearBody(engine::SceneObject& root, const std::shared_ptr<engine::Material>& material,
                                   float toothReach, float toothRadius) {
  engine::Engine& e = root.engine();
  auto& body = e.CreateObject("Body", &root.transform());
  // The drawn wheel turns with the body; its own turn sets the teeth's phase on the cell.
  auto& wheel = e.CreateObject("Wheel", &body.transform());
  wheel.AddComponent<engine::MeshRenderer>(GearMesh(), material);
  AddSpokes(wheel, 0.2f, 0.5f, 0.11f, SpokeMaterial());
  // The teeth lie in the body's x-z plane around its axle (local y).
  for (int t = 0; t < gear_shape::kTeeth; ++t) {
    auto& tooth = e.CreateObject("Tooth " + std::to_string(t), &body.transform());
    const float a = 2.0f * engine::kPi / gear_shape::kTeeth * static_cast<float>(t);
    tooth.transform().SetLocalPosition({toothReach * std::cos(a), 0.0f, toothReach * std::sin(a)});
    tooth.SetTag("Tooth");
    auto& collider = *tooth.AddComponent<engine::SphereCollider>(toothRadius);
    // Teeth are triggers that rays ignore, on a layer apart from the root's sphere.
    collider.SetTrigger(true);
    collider.SetRaycastTarget(false);
    collider.SetLayer(collision_layers::kGearTeeth);
  }
  return body;
}

// The body must come from BuildGearBody: its first child is dereferenced without a check and is
// expected to carry the MeshRenderer.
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
  // The wheel is the body's first child (BuildGearBody).
  engine::SceneObject& wheel = body.transform().Children().front()->sceneObject();
  gear.SetMeshRenderer(wheel.GetComponent<engine::MeshRenderer>().Get());

  // Lit while its value counts toward the weapons' speed.
  auto& glow = e.CreateObject("Chain Glow", &root.transform());
  glow.transform().SetLocalPosition({0, 0, 0.2f});
  glow.AddComponent<engine::SpriteRenderer>(ChainGlowPicture())->sortingOrder = -3;
  // Hidden until GearChainView finds the gear counted.
  glow.SetActive(false);
  // A tooth takes 360 / kDrawnTeeth degrees, so 180 / kDrawnTeeth is half a tooth; 12 teeth would
  // give 15 degrees.
  root.AddComponent<GearChainView>(gear, wheel, glow, 180.0f / gear_shape::kDrawnTeeth);

  // A spark at the contact on each step a neighbour pushes (over the gears, under the interface).
  auto& spark = e.CreateObject("Step Spark", &root.transform());
  spark.AddComponent<engine::SpriteRenderer>(StepSparkPicture())->sortingOrder = 11;
  spark.SetActive(false);
  // Added after the spark's SpriteRenderer, since the GearStepSpark constructor looks that
  // renderer up.
  root.AddComponent<GearStepSpark>(rotater, spark, gear_shape::kPitchRadius);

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
