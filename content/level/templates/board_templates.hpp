#pragma once
// The board's templates and looks, one per file: the cell, the plain gear, the
// initial (driving) gear, the weapon gears, and the materials by value.
//
// Every gear that can turn has a kinematic body on its root with a trigger
// sphere there (it receives the turn and the press) and eight small trigger
// teeth on its turning body (they give the turn). The sizes are chosen so that,
// for gears on neighbouring cells 1.15 apart, a tooth touches the neighbour's
// sphere only while pointing at it (about 15 degrees either way), teeth never
// touch teeth, and diagonal neighbours never touch at all.

#include <memory>
#include <vector>

#include "Concretes/WeaponType.hpp"
#include "engine/engine.hpp"
#include "engine/render.hpp"

class GearBase;

namespace content {

namespace gear_shape {
inline constexpr float kBodyRadius = 0.62f;       // the sphere that teeth touch
inline constexpr float kBigBodyRadius = 0.64f;    // same, on a big weapon gear (scaled by 2 on the grid)
inline constexpr float kToothReach = 0.47f;       // centre of a tooth from the axle
inline constexpr float kToothRadius = 0.09f;
inline constexpr float kBigToothReach = 0.5f;
inline constexpr float kBigToothRadius = 0.11f;
inline constexpr int kTeeth = 8;
// The drawn gear: sixteen teeth round a pitch circle of half a cell, so that
// neighbours' teeth fall into each other's gaps (the eight trigger teeth above
// are what turns the chain; a 45 degree step moves the drawn teeth on by two).
inline constexpr int kDrawnTeeth = 16;
inline constexpr float kPitchRadius = 0.575f;  // half a cell: where neighbours' teeth meet
inline constexpr float kOuterRadius = 0.63f;
inline constexpr float kRootRadius = 0.52f;
}  // namespace gear_shape

engine::Template SlotTemplate();
engine::Template PlainGearTemplate();
engine::Template InitialGearTemplate();
// Small weapon gears take one cell; big ones a 2 x 2 block.
engine::Template WeaponGearTemplate(WeaponType weaponType, bool big);
// The weapon gears the gear store offers, in order.
std::vector<engine::Template> StoreWeaponGearTemplates();
bool IsBigWeaponGear(WeaponType weaponType);

// One material per gear value from 1 to 10, told apart by lightness as well as
// hue; the value is always written on the gear too.
std::vector<std::shared_ptr<engine::Material>> GearMaterials();
std::shared_ptr<engine::Material> StaticGearMaterial();

// Shared parts of the gear templates.
// The turning body under `root`: the drawn gear, and the teeth when `withTeeth`.
engine::SceneObject& BuildGearBody(engine::SceneObject& root, const std::shared_ptr<engine::Material>& material,
                                   float toothReach, float toothRadius);
// Three dark spokes across a wheel's face (at local y = faceY, between the radii).
void AddSpokes(engine::SceneObject& wheel, float inner, float outer, float faceY,
               const std::shared_ptr<engine::Material>& material);
// The root's trigger sphere, the landing and merge effects, the glow while the
// gear counts and the teeth's phase on its cell.
void BuildGearRoot(engine::SceneObject& root, GearBase& gear, engine::SceneObject& body, float bodyRadius);

}  // namespace content
