// Sprite animation from animator parameters: the game's "isWalking",
// "isAttack" and "isDead" pick the state, frames and poses show it, triggers
// are consumed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animator.hpp"
#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "engine/render.hpp"
#include "engine/sprite_animation.hpp"
#include "render/render_support.hpp"

namespace {

using Frames = std::vector<std::shared_ptr<engine::Sprite>>;

Frames Pictures(const std::string& name, int count) {
  Frames out;
  for (int i = 0; i < count; ++i) out.push_back(engine::Sprite::Solid(name + std::to_string(i), 4, 4, engine::Color::White()));
  return out;
}

struct Soldier {
  engine::Engine engine{1};
  engine::SceneObject& object = engine.CreateObject("Enemy");
  engine::Animator& animator = *object.AddComponent<engine::Animator>();
  engine::SpriteRenderer& renderer = *object.AddComponent<engine::SpriteRenderer>();
  engine::SpriteAnimation& animation = *object.AddComponent<engine::SpriteAnimation>();
  Frames idle = Pictures("idle", 1), walk = Pictures("walk", 2), attack = Pictures("attack", 3),
         dead = Pictures("dead", 2);
  Soldier() {
    animator.AddBool("isWalking");
    animator.AddTrigger("isAttack");
    animator.AddBool("isAttacking");
    animator.AddBool("isDead");
    animation.UseSoldierStates(idle, walk, attack, dead);
  }
  void Run(int n) { engine.RunFrames(n, 0.01); }
};

TEST(SpriteAnimationTest, ParametersPickTheStateAndTriggersAreConsumed) {
  Soldier s;
  s.Run(1);
  EXPECT_EQ(s.animation.CurrentState(), "idle");
  EXPECT_EQ(s.renderer.sprite, s.idle[0]);

  s.animator.SetBool("isWalking", true);
  s.Run(1);
  EXPECT_EQ(s.animation.CurrentState(), "walk");
  EXPECT_EQ(s.renderer.sprite, s.walk[0]);
  s.Run(11);  // 10 frames a second: the second picture
  EXPECT_EQ(s.renderer.sprite, s.walk[1]);

  // An attack plays once over the walk, then the walk comes back.
  s.animator.SetTrigger("isAttack");
  s.Run(1);
  EXPECT_EQ(s.animation.CurrentState(), "attack");
  EXPECT_FALSE(s.animator.IsTriggerSet("isAttack"));
  EXPECT_EQ(s.renderer.sprite, s.attack[0]);
  s.Run(20);
  EXPECT_EQ(s.renderer.sprite, s.attack[2]);
  s.Run(10);  // three pictures at 12 a second: over after 0.25 s
  EXPECT_EQ(s.animation.CurrentState(), "walk");

  // A one-frame pulse of the player's boolean plays the attack in full too.
  s.animator.SetBool("isAttacking", true);
  s.Run(1);
  s.animator.SetBool("isAttacking", false);
  s.Run(10);
  EXPECT_EQ(s.animation.CurrentState(), "attack");

  // Death wins over everything, holds its last picture, and swallows triggers.
  s.animator.SetBool("isDead", true);
  s.Run(1);
  EXPECT_EQ(s.animation.CurrentState(), "dead");
  s.animator.SetTrigger("isAttack");
  s.Run(100);
  EXPECT_EQ(s.animation.CurrentState(), "dead");
  EXPECT_FALSE(s.animator.IsTriggerSet("isAttack"));
  EXPECT_EQ(s.renderer.sprite, s.dead[1]);
  EXPECT_NEAR(s.renderer.poseAngle, 90.0f, 0.01f);
}

TEST(SpriteAnimationTest, AFallenSoldierIsDrawnLyingDown) {
  // Procedural poses where there are no pictures: a tall figure falls on its side.
  render_test::OffscreenEngine o(200, 200);
  ASSERT_TRUE(o.started);
  auto& camera = o.engine.CreateObject("Main Camera");
  camera.SetTag(engine::Camera::kMainCameraTag);
  camera.transform().SetPosition({0, 0, -10});
  camera.AddComponent<engine::Camera>();
  auto& enemy = o.engine.CreateObject("Enemy");
  auto& animator = *enemy.AddComponent<engine::Animator>();
  animator.AddBool("isWalking");
  animator.AddTrigger("isAttack");
  animator.AddBool("isDead");
  auto& renderer = *enemy.AddComponent<engine::SpriteRenderer>(engine::Sprite::Solid("tall", 30, 120, engine::Color::Red()));
  renderer.sprite->pivot = {0.5f, 0.5f};
  enemy.AddComponent<engine::SpriteAnimation>()->UseSoldierStates();
  auto measure = [&](const engine::Sprite& shot) {
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x)
        if (shot.PixelAt(x, y).r > 0.5f) {
          minX = std::min(minX, x), maxX = std::max(maxX, x);
          minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    return std::pair<int, int>(maxX - minX + 1, maxY - minY + 1);
  };
  auto standing = o.Shot("standing");
  ASSERT_TRUE(standing);
  animator.SetBool("isDead", true);
  o.engine.RunFrames(60);
  auto fallen = o.Shot("fallen");
  ASSERT_TRUE(fallen);
  const auto [standWidth, standHeight] = measure(*standing);
  const auto [fallWidth, fallHeight] = measure(*fallen);
  EXPECT_GT(standHeight, 2 * standWidth);
  EXPECT_GT(fallWidth, 2 * fallHeight);
}

}  // namespace
