#pragma once
// The six weapon templates (one per weapon type) and the pools that keep their
// copies. Damage and pool sizes come from content/data/weapons.json.

#include "Concretes/WeaponType.hpp"
#include "engine/engine.hpp"

namespace content {

engine::Template WeaponTemplate(WeaponType type);

// One pool per weapon type under `parent`, in the order of the types.
void BuildWeaponPools(engine::Engine& engine, engine::Transform& parent);

}  // namespace content
