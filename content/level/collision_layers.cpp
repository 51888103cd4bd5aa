/*
 * Makes each physics world's layer filter an allow list: pairs among the named layers are switched
 * off, then the wanted ones back on.
 */
#include "level/collision_layers.hpp"

#include <initializer_list>
#include <utility>

#include "engine/physics.hpp"
#include "engine/physics2d.hpp"

namespace content::collision_layers {

namespace {

// Only the listed pairs meet, among the layers listed.
void MeetOnly(engine::CollisionLayerFilter& filter, std::initializer_list<int> layers,
              std::initializer_list<std::pair<int, int>> meet) {
  // Covers both orders and each layer with itself, so it must run before the wanted pairs are set.
  for (int a : layers)
    for (int b : layers) filter.SetMeet(a, b, false);
  for (const auto& [a, b] : meet) filter.SetMeet(a, b, true);
}

}  // namespace

void SetUp(engine::Engine& engine) {
  MeetOnly(engine::PhysicsWorld::Of(engine).Layers(), {kGear, kGearTeeth, kTrash, kBackdrop},
           {{kGear, kGear}, {kGear, kGearTeeth}, {kGear, kTrash}, {kGearTeeth, kTrash}});
  // Layer numbers repeat between the worlds (kGear and kWeapon are both 1), hence separate lists.
  MeetOnly(engine::PhysicsWorld2D::Of(engine).Layers(), {kWeapon, kEnemy, kPlayer},
           {{kWeapon, kEnemy}, {kEnemy, kPlayer}});
}

}  // namespace content::collision_layers
