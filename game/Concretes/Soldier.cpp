/*
 * Carries a combatant from being hit to leaving the scene. Blows arrive through TakeDamage, at
 * once or after a delay routine; it shows the hit, adjusts the amount by side and hands it to
 * UpdateHealth, which clamps health, moves the bar and starts Die once nothing is left. Poison
 * loops back into TakeDamage with its flag set, so ticks skip the enemy-side rolls. _isDead, set
 * in the first step of Die, closes both entry points to later damage and healing. OnFirstFrame has
 * to run before any hit, because it fixes the maximum that health is clamped to.
 */
#include "Concretes/Soldier.hpp"

#include <cmath>
#include <limits>

#include "Concretes/AudioManager.hpp"
#include "Concretes/CombatEvents.hpp"
#include "Concretes/EnemyController.hpp"
#include "Concretes/EnemySpawner.hpp"
#include "Concretes/GameManager.hpp"
#include "Concretes/PlayerController.hpp"
#include "Concretes/UIManager.hpp"
#include "engine/engine.hpp"
#include "engine/math.hpp"
#include "engine/random.hpp"

// Results outside the int32_t range are pinned to its ends, since casting such a float is
// undefined; the negated tests also catch NaN, which gives the maximum. For example, 0.5 x 5 is
// 2.5 and gives 3.
int32_t Soldier::ScaledUp(float factor, int32_t amount) {
  const float rounded = std::ceil(factor * static_cast<float>(amount));
  if (!(rounded < 2147483648.0f)) return std::numeric_limits<int32_t>::max();
  if (!(rounded > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

void Soldier::SetSpriteRenderers(std::vector<engine::SpriteRenderer*> renderers) {
  _spriteRenderers.clear();
  for (engine::SpriteRenderer* renderer : renderers) _spriteRenderers.emplace_back(renderer);
  // One empty handle per renderer, because HitEffect uses the same index for both lists.
  _hitFlashes.assign(_spriteRenderers.size(), engine::Tween{});
}

void Soldier::OnFirstFrame() {
  _attackWaitTime = engine::WaitSeconds(_attackInterval);
  // Health must be set before this point. Until then the maximum is 0, and UpdateHealth would
  // clamp any health to 0 and start Die.
  _maxHealth = _health;
  _startHealth = _health;
  if (_rigidbody) _rigidbody->SetFreezeRotation(true);
  transform().SetRotation(engine::math::Identity());
}

void Soldier::TakeDamage(int32_t damage, bool poison) {
  if (_health <= 0 || _isDead) return;
  // Tested before the damage is applied, while a first hit still finds health at its maximum.
  if (_soldierCanvas && !_soldierCanvas->ActiveSelf() && _health == _maxHealth) _soldierCanvas->SetActive(true);
  if (AudioManager* audio = AudioManager::Instance()) {
    if (_hitSound.empty()) audio->PlayHitSound();
    else audio->PlaySound(_hitSound);
  }
  // A hit of 0 still plays its sound, and on an enemy still makes the rolls below, but shows no
  // flash or flinch.
  if (damage >= 1) {
    for (size_t part = 0; part < _spriteRenderers.size(); ++part)
      if (_spriteRenderers[part]) HitEffect(part);
    // The figure flinches where its animator has a hit pose.
    if (_soldierAnimator && _soldierAnimator->HasParameter("isHit")) _soldierAnimator->SetTrigger("isHit");
    // Rounding up means armour below 1 never cancels a hit: armour 0.25 against 10 damage leaves
    // 7.5, taken as 8.
    if (!_isEnemy) damage = ScaledUp(1.0f - GameManager::Instance()->Armor(), damage);
  }
  if (_isEnemy && !poison) {
    // The result is kept so that poison is rolled whether or not the kill succeeds. A poison
    // success deals its first tick right here, ahead of this blow; if that tick kills, the
    // UpdateHealth call at the end does nothing.
    const bool instantKill = CheckForInstantKill();
    CheckForPoison();
    if (instantKill) {
      damage = kInstantKillDamage;
      if (CombatEvents::InstantKill) CombatEvents::InstantKill(static_cast<const EnemyController&>(*this));
    }
    // Runs after the replacement above, so an instant kill passes 1000 to lifesteal, not the
    // weapon's damage.
    PlayerController::Instance()->CheckForLifesteal(damage);
  }
  UpdateHealth(-damage);
}

void Soldier::TakeDamageAfterExplosion(int32_t damage) { StartRoutine(TakeDamageAfterExplosionCoroutine(damage)); }

engine::Routine Soldier::TakeDamageAfterExplosionCoroutine(int32_t damage) {
  co_await _bombExplosionTime;
  TakeDamage(damage, false);
}

engine::Routine Soldier::TakeDamageAfterWait(int32_t damage) {
  // The routine runs on the striker; the struck soldier may be gone by the time it lands.
  engine::Ref<Soldier> self(this);
  co_await _meleAttackAnimationTime;
  if (self) self->TakeDamage(damage, false);
}

void Soldier::UpdateHealth(int32_t amount) {
  // A dying soldier is past healing (a lifesteal landing after the killing blow)
  // and past further blows.
  if (_isDead) return;
  // Added in 64 bits so that extreme amounts can't overflow. Healing 10 at 45 of 50 stops at 50; a
  // killing blow may leave a negative value, which Die resets to 0.
  const int64_t sum = static_cast<int64_t>(_health) + amount;
  _health = static_cast<int32_t>(std::min<int64_t>(_maxHealth, std::max<int64_t>(sum, std::numeric_limits<int32_t>::min())));
  if (_healthBarTween) _healthBarTween.Kill(true);
  if (_healthBar) {
    const float ratio = _maxHealth != 0 ? static_cast<float>(_health) / static_cast<float>(_maxHealth) : 0.0f;
    _healthBarTween = Tweens(*this).FillTo(*_healthBar, ratio, _healthBarAnimationDuration).SetEase(engine::Ease::Linear);
  }
  if (_health <= 0 && !_isDead) StartRoutine(Die());
  if (amount == -kInstantKillDamage) EnableInstaKillText();
}

bool Soldier::CheckForInstantKill() {
  return engine().random().Value() <= GameManager::Instance()->InstantKillChance();
}

void Soldier::CheckForPoison() {
  if (engine().random().Value() <= GameManager::Instance()->PoisonChance()) StartRoutine(ApplyPoison());
}

// Ticks land at 0, 1 and 2 seconds for 6 damage in all, and the effect goes off at 3 seconds. Each
// successful roll starts its own run, so overlapping poisons add up.
engine::Routine Soldier::ApplyPoison() {
  if (_poisonVfx) _poisonVfx->SetActive(true);
  EnablePoisonText();
  for (int32_t tick = 0; tick < kPoisonTicks; ++tick) {
    // Reported only while health remains, as TakeDamage ignores a tick on a dead enemy.
    if (_isEnemy && _health > 0 && CombatEvents::Poisoned)
      CombatEvents::Poisoned(static_cast<const EnemyController&>(*this), kPoisonTickDamage);
    TakeDamage(kPoisonTickDamage, true);
    co_await _poisonWaitTime;
  }
  if (_poisonVfx) _poisonVfx->SetActive(false);
}

engine::Routine Soldier::Die() {
  if (_soldierCanvas) _soldierCanvas->SetActive(false);
  if (_collider) _collider->SetEnabled(false);
  if (_agent && _agent->IsOnMesh()) {
    _agent->Stop();
    _agent->SetEnabled(false);
  }
  // Set before the kill is announced and before the first wait, so listeners and the caller
  // already see a dead soldier.
  _isDead = true;
  _health = 0;
  if (AudioManager* audio = AudioManager::Instance(); audio && !_deathSound.empty()) audio->PlaySound(_deathSound);
  if (_soldierAnimator) _soldierAnimator->SetBool("isDead", true);
  if (_isEnemy) {
    if (CombatEvents::EnemyKilled) CombatEvents::EnemyKilled(static_cast<const EnemyController&>(*this));
    // The alive count drops at once, while the dead count waits until the body has faded, about
    // 1.9 seconds later.
    EnemySpawner::Instance()->DecreaseAliveEnemyCount();
    if (UIManager* ui = UIManager::Instance()) ui->PlayCoinParticle(transform(), _goldValue);
  }
  co_await _deathAnimationTime;
  for (const auto& renderer : _spriteRenderers)
    if (renderer) Tweens(*this).ColorTo(*renderer, _deathColor, _fadeOutTime.Seconds());
  co_await _fadeOutTime;
  // Deactivating ends this routine once this step is done; the report below still runs.
  sceneObject().SetActive(false);
  if (_isEnemy) {
    GameManager::Instance()->UpdateDeadEnemyCount();
  } else {
    GameManager::Instance()->StopLevel();
  }
}

// --- hit flash and effect texts ---

void Soldier::HitEffect(size_t part) {
  if (_hitFlashes.size() != _spriteRenderers.size()) _hitFlashes.resize(_spriteRenderers.size());
  engine::Ref<engine::SpriteRenderer> renderer = _spriteRenderers[part];
  const float duration = _hitEffectDuration;
  // A part still flashing from an earlier hit flashes again from where it is:
  // one flash drives a part at a time, instead of a pair of tweens per hit
  // writing over each other (dozens a part in a busy battle).
  _hitFlashes[part].Kill();
  // Both halves belong to this soldier: they end with it.
  _hitFlashes[part] =
      Tweens(*this)
          .MaterialFloatTo(*renderer, engine::HitEffectBlend(), kHitEffectTarget, duration)
          .OnComplete([this, renderer, duration, part = static_cast<uint32_t>(part)] {
            if (!renderer) return;
            engine::Tween down = Tweens(*this).MaterialFloatTo(*renderer, engine::HitEffectBlend(), 0.0f, duration);
            // Stored so that the next hit can stop the downward half too; the index is checked
            // because the list may have been rebuilt meanwhile.
            if (part < _hitFlashes.size()) _hitFlashes[part] = down;
          });
}

void Soldier::EnableCritText() { ShowEffectText(_critText.Get(), _critTextTween, _critTextColorTween); }
void Soldier::EnableInstaKillText() { ShowEffectText(_instaKillText.Get(), _instKillTextTween, _instKillTextColorTween); }
void Soldier::EnablePoisonText() { ShowEffectText(_poisonText.Get(), _poisonTextTween, _poisonTextColorTween); }

void Soldier::ShowEffectText(engine::TextLabel3D* label, engine::Tween& riseTween, engine::Tween& fadeTween) {
  if (!label) return;
  // Left running, the old rise would reach its end and hide the label partway through the new
  // showing.
  if (riseTween) riseTween.Kill();
  if (fadeTween) fadeTween.Kill();
  const engine::Color c = label->GetColor();
  // An earlier fade may have left the alpha low, so it is restored while the label's own colour is
  // kept.
  label->SetColor({c.r, c.g, c.b, 1.0f});
  engine::SceneObject& text = label->sceneObject();
  text.transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
  text.SetActive(true);
  // This easing keeps the text almost opaque until late: at half time only about 3% of the fade is
  // done.
  fadeTween = Tweens(*this).ColorTo(*label, engine::Color{c.r, c.g, c.b, 0.0f}, _effectTextTargetDuration).SetEase(engine::Ease::InExpo);
  engine::Ref<engine::SceneObject> textObject(text);
  riseTween = Tweens(*this).LocalMoveYTo(text, _effectTextTargetY, _effectTextTargetDuration).OnComplete([textObject] {
    if (textObject) textObject->SetActive(false);
  });
}
