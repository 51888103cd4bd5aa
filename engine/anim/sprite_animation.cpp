/*
 * Chooses which clip a sprite plays from an animator's parameters, then writes the frame and a
 * procedural pose to the sprite renderer. Once per late frame, OnLateFrame tests the transitions
 * in list order, where an earlier one has priority, and Enter switches state when needed. Apply
 * then turns the time in the state into a frame and a pose. Transitions by trigger or by rising
 * boolean start one-shots, which run to their end unless a transition of high enough priority cuts
 * in; clip 0 is the resting state.
 */
#include "engine/sprite_animation.hpp"

#include <algorithm>
#include <cmath>

#include "engine/animator.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/scene_object.hpp"

namespace engine {

float AnimationClip::Length() const {
  // Six frames at 12 per second last 0.5 s. Without usable frames the duration counts, kept above
  // zero because Apply divides by the length and takes a remainder with it.
  if (!frames.empty() && framesPerSecond > 0.0f) return static_cast<float>(frames.size()) / framesPerSecond;
  return std::max(duration, 1e-3f);
}

void SpriteAnimation::UseSoldierStates(std::vector<std::shared_ptr<Sprite>> idle,
                                       std::vector<std::shared_ptr<Sprite>> walk,
                                       std::vector<std::shared_ptr<Sprite>> attack,
                                       std::vector<std::shared_ptr<Sprite>> dead) {
  clips.clear();
  // Idle has to be first: OnLateFrame falls back to clip 0 when no transition holds.
  clips.push_back({"idle", std::move(idle), 6.0f, true, ProceduralPose::Breathe, 1.0f, 1.2f});
  clips.push_back({"walk", std::move(walk), 10.0f, true, ProceduralPose::Bob, 1.0f, 0.5f});
  clips.push_back({"attack", std::move(attack), 12.0f, false, ProceduralPose::Lunge, 1.0f, 0.45f});
  clips.push_back({"dead", std::move(dead), 8.0f, false, ProceduralPose::Fall, 1.0f, 0.6f});
  // The order is the priority: death beats an attack, and an attack beats walking.
  transitions = {{"isDead", AnimationTransition::When::WhileTrue, "dead"},
                 {"isAttack", AnimationTransition::When::OnTrigger, "attack"},
                 {"isAttacking", AnimationTransition::When::OnRise, "attack"},
                 {"isWalking", AnimationTransition::When::WhileTrue, "walk"}};
}

const std::string& SpriteAnimation::CurrentState() const {
  static const std::string none;
  return clip_ >= 0 && clip_ < static_cast<int>(clips.size()) ? clips[static_cast<size_t>(clip_)].name : none;
}

int SpriteAnimation::FindClip(const std::string& name) const {
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == name) return static_cast<int>(i);
  return -1;
}

void SpriteAnimation::OnFirstFrame() {
  // Content mistakes show once, not every frame.
  const Animator* animator = GetComponentInParent<Animator>().Get();
  for (const AnimationTransition& t : transitions) {
    if (FindClip(t.clip) < 0) Log::Warning(Describe() + ": no clip '" + t.clip + "' for '" + t.parameter + "'");
    if (animator && !animator->HasParameter(t.parameter))
      Log::Warning(Describe() + ": the animator has no parameter '" + t.parameter + "'");
  }
  if (!GetComponent<SpriteRenderer>()) Log::Warning(Describe() + ": no sprite renderer to animate");
}

void SpriteAnimation::Enter(int clip, int transition) {
  clip_ = clip;
  transition_ = transition;
  // A state held by a boolean lasts as long as the boolean; the other kinds play through once,
  // even if the clip is marked as looping.
  oneShot_ = transition >= 0 && transitions[static_cast<size_t>(transition)].when != AnimationTransition::When::WhileTrue;
  time_ = 0.0f;
  ++entered_;
}

void SpriteAnimation::OnLateFrame() {
  if (clips.empty()) return;
  Animator* animator = GetComponentInParent<Animator>().Get();
  // New entries start as false, so a boolean that is already true the first time it is read counts
  // as a rise.
  previous_.resize(transitions.size(), 0);
  // Which transitions hold this frame; triggers are consumed as they are read.
  int winner = -1;
  bool winnerStarts = false;
  for (size_t i = 0; i < transitions.size(); ++i) {
    const AnimationTransition& t = transitions[i];
    bool holds = false, starts = false;
    if (animator) {
      for (const Animator::Parameter& p : animator->Parameters()) {
        if (p.name != t.parameter) continue;
        if (t.when == AnimationTransition::When::OnTrigger && p.kind == Animator::ParameterKind::Trigger) {
          // Consumed even if a transition of higher priority wins this frame, so a trigger that
          // loses is dropped and does not fire later.
          holds = starts = animator->ConsumeTrigger(t.parameter);
        } else if (p.kind == Animator::ParameterKind::Bool) {
          if (t.when == AnimationTransition::When::WhileTrue) holds = p.value;
          if (t.when == AnimationTransition::When::OnRise) holds = starts = p.value && !previous_[i];
          previous_[i] = p.value;
        }
        break;
      }
    }
    // The first transition that holds wins, but the loop goes on, so that later triggers are still
    // consumed and previous_ stays current.
    if (holds && winner < 0 && FindClip(t.clip) >= 0) {
      winner = static_cast<int>(i);
      winnerStarts = starts;
    }
  }

  const float dt = engine().time().DeltaTime();
  time_ += dt;
  // oneShot_ is tested first, as clip_ need not be a valid index before a state has been entered.
  const bool oneShotPlaying = oneShot_ && time_ < clips[static_cast<size_t>(clip_)].Length();
  // An equal index may restart its own one-shot. With the soldier states, a new isAttack (1)
  // restarts the attack, while isAttacking (2) cannot interrupt it.
  if (winner >= 0 && winnerStarts && (!oneShotPlaying || winner <= transition_)) {
    Enter(FindClip(transitions[static_cast<size_t>(winner)].clip), winner);
  } else if (!oneShotPlaying || (winner >= 0 && winner < transition_)) {
    // The resting state, or the boolean state that holds.
    const int clip = winner >= 0 && !winnerStarts ? FindClip(transitions[static_cast<size_t>(winner)].clip) : 0;
    const int transition = winner >= 0 && !winnerStarts ? winner : -1;
    // A finished one-shot is entered anew even if the clip is the same, which clears oneShot_.
    // Otherwise the same clip runs on without a jump back to its start.
    if (clip != clip_ || oneShot_) Enter(clip, transition);
    transition_ = transition;
  }
  Apply();
}

void SpriteAnimation::Apply() {
  SpriteRenderer* renderer = GetComponent<SpriteRenderer>().Get();
  if (!renderer) return;
  const AnimationClip& clip = clips[static_cast<size_t>(clip_)];
  const float length = clip.Length();
  // Clips that do not loop stop at their end, so a fallen soldier stays down while isDead holds.
  const bool holds = !clip.loop || oneShot_;
  const float t = holds ? std::min(time_, length) : std::fmod(time_, length);
  if (!clip.frames.empty()) {
    const int n = static_cast<int>(clip.frames.size());
    // At the very end the product reaches the frame count: 0.5 s at 12 per second gives 6, which
    // is clamped to 5, the last of six frames.
    const int frame = std::clamp(static_cast<int>(std::floor(t * clip.framesPerSecond)), 0, n - 1);
    if (clip.frames[static_cast<size_t>(frame)]) renderer->sprite = clip.frames[static_cast<size_t>(frame)];
  }
  const float u = std::clamp(t / length, 0.0f, 1.0f);
  const float a = clip.poseAmount;
  const float facing = renderer->flipX ? -1.0f : 1.0f;
  Vector3 offset{0, 0, 0};
  float angle = 0.0f;
  Vector2 scale{1, 1};
  switch (clip.pose) {
    case ProceduralPose::None:
      break;
    case ProceduralPose::Breathe:
      scale = {1.0f - 0.015f * a * std::sin(2 * kPi * u), 1.0f + 0.03f * a * std::sin(2 * kPi * u)};
      break;
    case ProceduralPose::Bob:
      // The absolute value makes two hops per cycle, while the tilt below swings once to each
      // side.
      offset.y = 0.08f * a * std::abs(std::sin(2 * kPi * u));
      angle = 6.0f * a * std::sin(2 * kPi * u);
      break;
    case ProceduralPose::Lunge: {
      const float reach = std::sin(kPi * u);
      offset.x = 0.18f * a * reach * facing;
      angle = -12.0f * a * reach * facing;
      break;
    }
    case ProceduralPose::Fall: {
      // Fast at first, then easing out: halfway through, down is 0.75, so the angle is 67.5
      // degrees at full amount.
      const float down = 1.0f - (1.0f - u) * (1.0f - u);
      angle = 90.0f * a * down * facing;
      offset.y = -0.25f * a * down;
      break;
    }
  }
  // Written for ProceduralPose::None too, so the pose of the state before does not linger.
  renderer->poseOffset = offset;
  renderer->poseAngle = angle;
  renderer->poseScale = scale;
}

}  // namespace engine
