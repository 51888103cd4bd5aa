#pragma once
// What every soldier template is made of: a figure of sprites that the animator
// poses, a health bar over its head on the soldier's own canvas object, the three
// floating effect texts above it and a poison glow. The player character and the
// three enemies differ in size, colours and the way they face.

#include <vector>

#include "engine/animator.hpp"
#include "engine/physics2d.hpp"
#include "engine/engine.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"

class Soldier;

namespace content {

struct SoldierLook {
  float height = 1.0f;
  engine::Color body;
  engine::Color head;
  engine::Color trim;       // belt or band
  bool facesLeft = false;   // enemies walk in from the right
};

struct SoldierParts {
  std::vector<engine::SpriteRenderer*> sprites;
  engine::Animator* animator = nullptr;
  engine::SceneObject* canvas = nullptr;
  engine::Image* healthBar = nullptr;
  engine::TextLabel3D* critText = nullptr;
  engine::TextLabel3D* instaKillText = nullptr;
  engine::TextLabel3D* poisonText = nullptr;
  engine::SceneObject* poisonVfx = nullptr;
  engine::RigidBody2D* body = nullptr;
  engine::CircleCollider2D* collider = nullptr;
};

// Builds the figure under `root` (its feet at the root's origin). The animator
// offers the booleans "isWalking", "isAttacking", "isDead" and the trigger "isAttack".
SoldierParts BuildSoldierFigure(engine::SceneObject& root, const SoldierLook& look);

// The soldier's body: a rigid body and a circle of `radius` around its middle,
// a trigger when `trigger` is set.
void AddSoldierBody(engine::SceneObject& root, SoldierParts& parts, float height, float radius, bool trigger,
                    int layer);

// Hands the figure and the body to the soldier component: what the player
// character and the enemies set alike.
void WireSoldier(Soldier& soldier, const SoldierParts& parts);

// A glow around the figure, hidden until shown (poison, lifesteal).
engine::SceneObject& BuildGlow(engine::SceneObject& root, const char* name, float height, const engine::Color& colour);

}  // namespace content
