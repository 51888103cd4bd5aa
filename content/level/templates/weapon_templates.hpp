#pragma once
// The weapon templates, one per row of content/data/weapons.json, and the pools
// that keep their copies.

#include "Concretes/WeaponType.hpp"
#include "engine/engine.hpp"

namespace content {

engine::Template WeaponTemplate(WeaponType type);

// One pool per weapon type under `parent`, in the order of the types.
void BuildWeaponPools(engine::Engine& engine, engine::Transform& parent);

}  // namespace content
