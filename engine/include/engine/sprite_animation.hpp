#pragma once
// Sprite animation driven by an animator's parameters: states such as idle,
// walk, attack and dead, each a clip of picture frames and/or a procedural
// pose, chosen every frame from booleans and triggers. It writes the sprite
// renderer on its object (its sprite and its pose), after the game's frame
// calls and tweens and before drawing.
//
//   auto& animation = enemy.AddComponent<SpriteAnimation>();
//   animation.UseSoldierStates(idleFrames, walkFrames, attackFrames, deadFrames);
//   animator.SetBool("isWalking", true);   // next frame: the walk clip plays
//   animator.SetTrigger("isAttack");       // plays the attack once; the trigger is consumed
//   animator.SetBool("isDead", true);      // falls over and stays down
//
// Transitions are listed in priority order; the first that holds wins. A
// one-shot state (from a trigger, or a boolean's rise) plays to its end unless
// a transition listed before it holds. Every trigger the animation listens to
// is consumed each frame, whether it won or not, so none fires late.

#include <memory>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/render.hpp"

namespace engine {

class Animator;

enum class ProceduralPose {
  None,
  Breathe,  // idle: a slow stretch
  Bob,      // walk: hops and sways
  Lunge,    // attack: leans in and back
  Fall,     // dead: turns over and sinks, then stays
};

struct AnimationClip {
  std::string name;
  std::vector<std::shared_ptr<Sprite>> frames;  // none: the renderer keeps its sprite
  float framesPerSecond = 8.0f;
  bool loop = true;
  ProceduralPose pose = ProceduralPose::None;
  float poseAmount = 1.0f;
  float duration = 0.5f;  // of one play when there are no frames

  float Length() const;
};

struct AnimationTransition {
  enum class When {
    WhileTrue,  // a boolean: the state plays as long as it is true
    OnRise,     // a boolean: plays once each time it turns true (a one-frame pulse)
    OnTrigger,  // a trigger: plays once, and the trigger is consumed
  };
  std::string parameter;
  When when = When::WhileTrue;
  std::string clip;
};

class SpriteAnimation : public Component {
 public:
  std::vector<AnimationClip> clips;  // the first one is the resting state (idle)
  std::vector<AnimationTransition> transitions;

  // idle; "isDead" (dead, held), "isAttack" trigger and "isAttacking" pulse
  // (attack, once), "isWalking" (walk). Empty frame lists use procedural poses.
  void UseSoldierStates(std::vector<std::shared_ptr<Sprite>> idle = {},
                        std::vector<std::shared_ptr<Sprite>> walk = {},
                        std::vector<std::shared_ptr<Sprite>> attack = {},
                        std::vector<std::shared_ptr<Sprite>> dead = {});

  const std::string& CurrentState() const;
  float StateTime() const { return time_; }
  // How many times a state was entered (a restarted one-shot counts again).
  int StatesEntered() const { return entered_; }

  void OnFirstFrame() override;
  void OnLateFrame() override;

 private:
  int FindClip(const std::string& name) const;
  void Enter(int clip, int transition);
  void Apply();

  int clip_ = 0;
  int transition_ = -1;  // the one-shot transition playing, or -1
  bool oneShot_ = false;
  float time_ = 0.0f;
  int entered_ = 0;
  std::vector<char> previous_;  // last value of each transition's boolean (for rises)
};

}  // namespace engine
