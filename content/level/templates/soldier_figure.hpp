#pragma once
// What every soldier template is made of: a jointed figure of vector-art parts
// (legs, torso, head, arms: content/art/figure_<kind>_<part>.svg) that the
// animator's parameters pose through idle, walk, attack, hit and death, a health
// bar over its head on the soldier's own canvas object, the floating effect
// texts above it and a poison glow. The player character and the enemies
// differ in their art, their build, their size and the way they face.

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
  const char* figure = "hero";  // the art's name: figure_<figure>_head and so on
  // The build, as scales of the parts: a goblin's big head, a brute's broad chest.
  float headScale = 1.0f;
  float chestScale = 1.0f;   // the torso's width
  float torsoScale = 1.0f;   // the torso's height
  float limbScale = 1.0f;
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
// offers the booleans "isWalking", "isAttacking", "isDead" and the triggers
// "isAttack" and "isHit".
SoldierParts BuildSoldierFigure(engine::SceneObject& root, const SoldierLook& look);

// The soldier's body: a rigid body and a circle of `radius` around its middle,
// a trigger when `trigger` is set.
void AddSoldierBody(engine::SceneObject& root, SoldierParts& parts, float height, float radius, bool trigger,
                    int layer);

// Hands the figure and the body to the soldier component: what the player
// character and the enemies set alike.
void WireSoldier(Soldier& soldier, const SoldierParts& parts);

// The numbers of the soldier's damage and heals, rising from over its health bar.
void AddHealthChangeTexts(engine::SceneObject& root, Soldier& soldier, float height, const engine::Color& damage);

// A glow around the figure, hidden until shown (poison, lifesteal).
engine::SceneObject& BuildGlow(engine::SceneObject& root, const char* name, float height, const engine::Color& colour);

}  // namespace content
