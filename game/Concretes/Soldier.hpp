#pragma once
// Every combatant: the player character and the enemies derive from it. A soldier
// owns its health and maximum health, its health bar, its reaction to a hit (the
// hit sound and flash, armour for the player character; instant kill, poison and
// the lifesteal hand-off for enemies), the poison routine, the delayed damage of
// bombs and melee strikes, its floating effect texts, and the death sequence that
// pays a kill and reports it.
//
// Started routines run their first step inside the starting call, so the first
// poison tick, the first step of dying and a lifesteal heal all happen inside the
// TakeDamage call that caused them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/animator.hpp"
#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/navigation.hpp"
#include "engine/physics2d.hpp"
#include "engine/ref.hpp"
#include "engine/render.hpp"
#include "engine/routine.hpp"
#include "engine/scene_object.hpp"
#include "engine/tween.hpp"
#include "engine/ui.hpp"

class Soldier : public engine::Component {
 public:
  // The hit flash drives this float of each sprite's own material.
  static constexpr float kHitEffectTarget = 0.8f;
  // An update of exactly this much is an instant kill, and shows its text.
  static constexpr int32_t kInstantKillDamage = 1000;
  static constexpr int32_t kPoisonTickDamage = 2;
  static constexpr int32_t kPoisonTicks = 3;

  // Single-precision product rounded up to a whole number, as every scaled amount
  // of combat is (0.6 x 25 is 15.000001, which gives 16).
  static int32_t ScaledUp(float factor, int32_t amount);

  int32_t Health() const { return _health; }
  int32_t MaxHealth() const { return _maxHealth; }
  bool IsDead() const { return _isDead; }
  bool IsEnemy() const { return _isEnemy; }

  void OnFirstFrame() override;

  // One hit. `poison` marks a poison tick, which rolls nothing.
  void TakeDamage(int32_t damage, bool poison);
  // A bomb's damage, landing 0.3 s later through a routine on this soldier.
  void TakeDamageAfterExplosion(int32_t damage);
  engine::Routine TakeDamageAfterExplosionCoroutine(int32_t damage);
  // A melee strike on this soldier, landing after this soldier's melee delay;
  // the striking enemy runs it on itself, so it ends with the striker.
  engine::Routine TakeDamageAfterWait(int32_t damage);
  void EnableCritText();

  // --- editor values ---
  void SetAgent(engine::NavigationAgent* agent) { _agent = agent; }
  void SetSoldierAnimator(engine::Animator* animator) { _soldierAnimator = animator; }
  void SetCollider(engine::Collider2D* collider) { _collider = collider; }
  void SetSoldierCanvas(engine::SceneObject* canvas) { _soldierCanvas = canvas; }
  void SetEffectTexts(engine::TextLabel3D* crit, engine::TextLabel3D* instaKill, engine::TextLabel3D* poison) {
    _critText = crit;
    _instaKillText = instaKill;
    _poisonText = poison;
  }
  void SetLifestealVfx(engine::SceneObject* vfx) { _lifestealVfx = vfx; }
  void SetPoisonVfx(engine::SceneObject* vfx) { _poisonVfx = vfx; }
  void SetRigidbody(engine::RigidBody2D* body) { _rigidbody = body; }
  void SetHealthBar(engine::Image* bar) { _healthBar = bar; }
  void SetSpriteRenderers(std::vector<engine::SpriteRenderer*> renderers);
  void SetDamage(int32_t damage) { _damage = damage; }
  void SetHealth(int32_t health) { _health = health; }
  void SetGoldValue(int32_t gold) { _goldValue = gold; }
  void SetMoveSpeed(float speed) { _moveSpeed = speed; }
  void SetAttackInterval(float seconds) { _attackInterval = seconds; }
  void SetIsEnemy(bool isEnemy) { _isEnemy = isEnemy; }
  // Its sounds by the effects' names: each blow it takes, and its fall (none when empty).
  void SetSounds(std::string hit, std::string death) {
    _hitSound = std::move(hit);
    _deathSound = std::move(death);
  }

  // --- read-only views for tools and tests ---
  int32_t Damage() const { return _damage; }
  int32_t GoldValue() const { return _goldValue; }
  float MoveSpeed() const { return _moveSpeed; }
  float AttackInterval() const { return _attackInterval; }
  int32_t StartHealth() const { return _startHealth; }
  engine::NavigationAgent* Agent() const { return _agent.Get(); }
  engine::Animator* SoldierAnimator() const { return _soldierAnimator.Get(); }
  engine::Collider2D* BodyCollider() const { return _collider.Get(); }
  engine::SceneObject* SoldierCanvas() const { return _soldierCanvas.Get(); }
  engine::Image* HealthBar() const { return _healthBar.Get(); }
  engine::TextLabel3D* CritText() const { return _critText.Get(); }
  engine::TextLabel3D* InstaKillText() const { return _instaKillText.Get(); }
  engine::TextLabel3D* PoisonText() const { return _poisonText.Get(); }
  engine::SceneObject* PoisonVfx() const { return _poisonVfx.Get(); }
  engine::SceneObject* LifestealVfx() const { return _lifestealVfx.Get(); }
  const std::vector<engine::Ref<engine::SpriteRenderer>>& SpriteRenderers() const { return _spriteRenderers; }

 protected:
  Soldier() = default;

  // `amount` heals when positive and harms when negative; heals stop at the maximum.
  void UpdateHealth(int32_t amount);
  void EnableInstaKillText();
  void EnablePoisonText();

  engine::Ref<engine::NavigationAgent> _agent;
  engine::Ref<engine::Animator> _soldierAnimator;
  engine::Ref<engine::SceneObject> _lifestealVfx;
  engine::Ref<engine::SceneObject> _poisonVfx;
  int32_t _damage = 10;
  int32_t _health = 50;
  float _moveSpeed = 1.0f;
  engine::WaitSeconds _attackWaitTime;
  int32_t _maxHealth = 0;
  int32_t _startHealth = 0;

 private:
  bool CheckForInstantKill();
  void CheckForPoison();
  engine::Routine ApplyPoison();
  engine::Routine Die();
  // Flashes _spriteRenderers[part] up and back down.
  void HitEffect(size_t part);
  void ShowEffectText(engine::TextLabel3D* label, engine::Tween& riseTween, engine::Tween& fadeTween);

  engine::Ref<engine::Collider2D> _collider;
  engine::Ref<engine::SceneObject> _soldierCanvas;
  engine::Ref<engine::TextLabel3D> _critText;
  engine::Ref<engine::TextLabel3D> _instaKillText;
  engine::Ref<engine::TextLabel3D> _poisonText;
  engine::Ref<engine::RigidBody2D> _rigidbody;
  engine::Ref<engine::Image> _healthBar;
  std::vector<engine::Ref<engine::SpriteRenderer>> _spriteRenderers;
  std::vector<engine::Tween> _hitFlashes;  // the flash running on each part, by index
  int32_t _goldValue = 5;
  float _attackInterval = 1.0f;
  bool _isEnemy = false;
  std::string _hitSound;  // empty: the audio manager's hit sound
  std::string _deathSound;
  engine::WaitSeconds _deathAnimationTime{1.6f};
  engine::WaitSeconds _fadeOutTime{0.3f};
  engine::WaitSeconds _meleAttackAnimationTime{0.55f};
  engine::WaitSeconds _poisonWaitTime{1.0f};
  engine::WaitSeconds _bombExplosionTime{0.3f};
  engine::Tween _healthBarTween;
  engine::Tween _critTextTween;
  engine::Tween _instKillTextTween;
  engine::Tween _poisonTextTween;
  engine::Tween _critTextColorTween;
  engine::Tween _instKillTextColorTween;
  engine::Tween _poisonTextColorTween;
  float _effectTextTargetY = 0.8f;
  float _effectTextTargetDuration = 1.0f;
  engine::Color _deathColor{1.0f, 1.0f, 1.0f, 0.0f};
  float _healthBarAnimationDuration = 0.5f;
  float _hitEffectDuration = 0.1f;
  bool _isDead = false;
};
