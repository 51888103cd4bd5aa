// Combat on the real level scene: soldiers' damage, effects and deaths, the
// player character's throws, the thrown weapons and their pools, the enemies'
// melee, and the level's end when the character dies.
//
// Chances are set to 1 (every roll succeeds) or -1 (none does), so each case is
// decided whatever the seeded draws are.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Concretes/EnemyController.hpp"
#include "Concretes/PlayerController.hpp"
#include "Concretes/UIManager.hpp"
#include "Concretes/WeaponController.hpp"
#include "Concretes/WeaponPoolManager.hpp"
#include "data/content_tables.hpp"
#include "level/level_layout.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/physics2d.hpp"
#include "engine/tween.hpp"
#include "game_scenes.hpp"
#include "support/level_fixture.hpp"

namespace {

using testing_support::LevelFixture;
namespace layout = content::level_layout;

// The templates' values as the content tables set them (content/data/*.json).
const content::ContentTables& kData = content::Tables();
constexpr int kWeak = 0;  // the first enemy row, a weak one
const int kWeakHealth = kData.enemies[kWeak].health;
const int kAxeDamage = content::Weapon(WeaponType::Axe).damage;
const int kBombDamage = content::Weapon(WeaponType::Bomb).damage;
const int kWeakStrike = kData.enemies[kWeak].damage;
const float kWeakInterval = kData.enemies[kWeak].attackInterval;
const int kPlayerHealth = kData.player.health;
// Above the walkable band: an enemy placed there stands still.
constexpr float kOffTheBand = layout::kGroundY + 1.0f;

// The level scene with its pools filled and the spawner held, so that each test
// places the enemies it needs.
class CombatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    level.StartAtLevel();
    level.Step(12);
    level.Spawner().StopAllRoutines();
    // The board's gears stop, so only each test's own throws fly.
    GameManager::WaveEndAction.Raise();
  }

  PlayerController& Player() { return *PlayerController::Instance(); }
  GameManager& Game() { return level.Game(); }

  // A real enemy of template `kind` at x on the ground; its first frame has run.
  EnemyController& AddEnemy(int kind, float x, float y = layout::kGroundY, int32_t health = 0) {
    engine::SceneObject& o =
        *level.Engine().Instantiate(level.Spawner().EnemyPrefabs()[static_cast<size_t>(kind)].prefab, {x, y, 0},
                                   engine::math::Identity(), &level.Spawner().transform());
    EnemyController* enemy = o.GetComponent<EnemyController>().Get();
    if (health > 0) enemy->SetHealth(health);
    level.Step(1);
    return *enemy;
  }
  // Upgrade chances: 1 makes every roll succeed, -1 none.
  void SetChances(float instantKill, float poison, float critical) {
    Game().IncreaseInstantKillChance(instantKill - Game().InstantKillChance());
    Game().IncreasePoisonChance(poison - Game().PoisonChance());
    Game().IncreaseCriticalChance(critical - Game().CriticalChance());
  }
  WeaponPoolManager& Pool(WeaponType type) { return *WeaponPoolManager::GetPoolManager(type); }

  LevelFixture level{7};
};

// --- health scaling ---

TEST(EnemyHealthTest, ScalesWithLevelAndWaveInSinglePrecision) {
  struct Case {
    int32_t health, level, wave, expected;
  } cases[] = {
      {50, 1, 1, 50},    // level 1, wave 1 keeps the template's health
      {50, 1, 2, 66},    // 0.3 x 50 is 15.000001: rounds up to 16
      {50, 3, 5, 115},   // 0.3 x 200 is 60.000004: 61
      {30, 2, 8, 96},    // 0.3 x 210 is 63.000004: 64
      {140, 1, 4, 267},  // 0.3 x 420 is 126.00001: 127
      {65, 5, 3, 112},   // 0.3 x 130 is exactly 39
  };
  for (const Case& c : cases)
    EXPECT_EQ(EnemyController::ScaledHealth(c.health, c.level, c.wave), c.expected)
        << c.health << " at level " << c.level << ", wave " << c.wave;
}

TEST(EnemyHealthTest, ASpawnedEnemyOfALaterWaveHasItsScaledHealth) {
  LevelFixture level;
  level.SaveInt("LevelIndex", 3);
  level.Start();
  level.Step(1);
  for (int w = 1; w < 5; ++w) level.PlayWave();
  ASSERT_EQ(level.Game().WaveIndex(), 5);
  const size_t before = level.SpawnedEnemyCount();
  level.StepUntil([&] { return level.SpawnedEnemyCount() > before; }, 60 * 10);
  ASSERT_GT(level.SpawnedEnemyCount(), before);
  engine::SceneObject& o = level.Spawner().transform().Children().back()->sceneObject();
  level.Step(1);
  // The base health is the row's of the enemy table.
  const content::EnemyRow* row = nullptr;
  for (const content::EnemyRow& r : content::Tables().enemies)
    if (r.name == o.Name()) row = &r;
  ASSERT_NE(row, nullptr) << o.Name();
  const EnemyController* enemy = o.GetComponent<EnemyController>().Get();
  EXPECT_EQ(enemy->Health(), EnemyController::ScaledHealth(row->health, 3, 5));
  EXPECT_EQ(enemy->MaxHealth(), enemy->Health());
}

// --- damage and effects ---

TEST_F(CombatTest, HitsOnEnemiesApplyInstantKillPoisonAndLifesteal) {
  struct Case {
    const char* name;
    float instantKill, poison, lifesteal;
    int32_t enemyHealth;  // 0: the template's
    int32_t damage;
    int32_t healthAfterHit;
    int32_t playerHealthBefore, playerHealthAfter;
  } cases[] = {
      {"plain hit", -1, -1, 0, 0, 10, kWeakHealth - 10, 50, 50},
      {"instant kill deals exactly 1000", 1, -1, 0, 1500, 10, 500, 50, 50},
      {"instant kill on a weak enemy kills it", 1, -1, 0, 0, 10, 0, 50, 50},
      {"the first poison tick lands before the hit", -1, 1, 0, 0, 10, kWeakHealth - 2 - 10, 50, 50},
      {"lifesteal heals the rounded-up share", -1, -1, 0.1f, 0, 25, kWeakHealth - 25, 50, 53},
      {"lifesteal on an instant kill heals on 1000, capped", 1, -1, 0.3f, 0, 10, 0, 50, 100},
      {"a 0-damage hit still rolls", 1, -1, 0, 0, 0, 0, 50, 50},
  };
  float x = -1.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetChances(c.instantKill, c.poison, -1);
    Game().IncreaseLifestealAmount(c.lifesteal - Game().LifestealAmount());
    Player().TakeDamage(Player().Health() - c.playerHealthBefore, false);
    ASSERT_EQ(Player().Health(), c.playerHealthBefore);
    EnemyController& enemy = AddEnemy(kWeak, x += 0.9f, kOffTheBand, c.enemyHealth);
    enemy.TakeDamage(c.damage, false);
    EXPECT_EQ(enemy.Health(), c.healthAfterHit);
    EXPECT_EQ(enemy.IsDead(), c.healthAfterHit == 0);
    EXPECT_EQ(Player().Health(), c.playerHealthAfter);
    const bool instantKill = c.instantKill > 0;
    EXPECT_EQ(enemy.InstaKillText()->sceneObject().ActiveSelf(), instantKill);
    EXPECT_EQ(enemy.PoisonVfx()->ActiveSelf(), c.poison > 0);
    if (c.lifesteal > 0) {
      EXPECT_TRUE(Player().LifestealVfx()->ActiveSelf());
    }
    // A hit below 1 flashes nothing.
    level.Step(3);
    for (const auto& sprite : enemy.SpriteRenderers())
      EXPECT_EQ(sprite->SharedMaterial().GetFloat(engine::kHitEffectBlend) > 0.0f, c.damage >= 1);
    level.StepSeconds(2.0);
  }
}

// Hits faster than a flash lasts: each part flashes once at a time, goes on
// flashing while the hits go on, and is back to its plain look after the last.
TEST_F(CombatTest, HitsInQuickSuccessionKeepOneFlashPerPartThatEndsAfterTheLast) {
  SetChances(-1, -1, -1);
  EnemyController& enemy = AddEnemy(kWeak, 3.0f, kOffTheBand, 1'000'000);
  level.Step(2);
  const size_t parts = enemy.SpriteRenderers().size();
  ASSERT_GT(parts, 1u);
  engine::TweenManager& tweens = engine::TweenManager::Of(level.Engine());
  const size_t before = tweens.Count();
  auto blends = [&] {
    std::vector<float> out;
    for (const auto& sprite : enemy.SpriteRenderers()) out.push_back(sprite->SharedMaterial().GetFloat(engine::kHitEffectBlend));
    return out;
  };
  for (int hit = 0; hit < 12; ++hit) {
    enemy.TakeDamage(1, false);
    level.Step(hit % 3 + 1);  // now within the rise, now within the fall
    // One flash a part (stacked flashes would be several a part by now); the
    // health bar's own tween beside them.
    EXPECT_LE(tweens.Count(), before + parts + 1) << "hit " << hit;
    for (float blend : blends()) EXPECT_GT(blend, 0.0f) << "hit " << hit;
  }
  level.StepSeconds(1.0);
  for (float blend : blends()) EXPECT_EQ(blend, 0.0f);
}

// Each part of a soldier draws with a material of its own from the moment it
// is made (not first copied at its first hit, mid-fight): one enemy's flash
// reaches none of another's parts, nor the material fresh sprites start from.
TEST_F(CombatTest, AnEnemysFlashChangesOnlyItsOwnPartsMaterials) {
  SetChances(-1, -1, -1);
  EnemyController& hit = AddEnemy(kWeak, 3.0f, kOffTheBand, 1'000'000);
  EnemyController& other = AddEnemy(kWeak, 4.0f, kOffTheBand, 1'000'000);
  for (const EnemyController* enemy : {&hit, &other})
    for (const auto& sprite : enemy->SpriteRenderers()) EXPECT_TRUE(sprite->HasOwnMaterial());
  hit.TakeDamage(1, false);
  level.Step(3);
  for (const auto& sprite : hit.SpriteRenderers())
    EXPECT_GT(sprite->SharedMaterial().GetFloat(engine::kHitEffectBlend), 0.0f);
  for (const auto& sprite : other.SpriteRenderers())
    EXPECT_EQ(sprite->SharedMaterial().GetFloat(engine::kHitEffectBlend), 0.0f);
  auto fresh = level.Engine().CreateObject("fresh").AddComponent<engine::SpriteRenderer>();
  EXPECT_EQ(fresh->SharedMaterial().GetFloat(engine::kHitEffectBlend), 0.0f);
}

// The figure rig leaves a joint alone while its pose holds (a living figure
// stands upright, its torso at its place), but a joint moved by anything else
// is put back on the next frame.
TEST_F(CombatTest, AFigureJointMovedFromOutsideIsPosedAgain) {
  EnemyController& enemy = AddEnemy(kWeak, 3.0f, kOffTheBand, 1'000'000);
  level.Step(5);
  engine::Transform* figure = enemy.transform().Find("Figure");
  engine::Transform* torso = enemy.transform().Find("Figure/Torso");
  ASSERT_TRUE(figure && torso);
  const engine::Quaternion upright = figure->LocalRotation();
  const engine::Vector3 torsoAt = torso->LocalPosition();
  level.Step(1);
  ASSERT_EQ(figure->LocalRotation(), upright);
  figure->SetLocalRotation(engine::math::Euler(0, 0, 33));
  torso->SetLocalPosition(torsoAt + engine::Vector3(0.2f, 0.0f, 0.0f));
  level.Step(1);
  EXPECT_EQ(figure->LocalRotation(), upright);
  EXPECT_EQ(torso->LocalPosition(), torsoAt);
}

TEST_F(CombatTest, PoisonTicksThreeTimesAndEndsWithItsEffect) {
  SetChances(-1, 1, -1);
  EnemyController& enemy = AddEnemy(kWeak, 3.0f, kOffTheBand);
  enemy.TakeDamage(10, false);
  EXPECT_EQ(enemy.Health(), kWeakHealth - 12);
  level.StepSeconds(1.0);
  EXPECT_EQ(enemy.Health(), kWeakHealth - 14);
  level.StepSeconds(1.0);
  EXPECT_EQ(enemy.Health(), kWeakHealth - 16);
  EXPECT_TRUE(enemy.PoisonVfx()->ActiveSelf());
  level.StepSeconds(1.05);
  EXPECT_EQ(enemy.Health(), kWeakHealth - 16);
  EXPECT_FALSE(enemy.PoisonVfx()->ActiveSelf());
}

TEST_F(CombatTest, ArmourReducesTheStrikesOnThePlayerInSinglePrecision) {
  struct Case {
    float armorSteps[2];
    int32_t strike, expected;
  } cases[] = {
      {{0, 0}, 10, 10},
      {{0.2f, 0}, 10, 8},
      {{0.2f, 0.2f}, 25, 16},  // 0.6 x 25 is 15.000001
      {{1.0f, 0}, 25, 0},      // no clamp: full armour takes nothing
  };
  for (const Case& c : cases) {
    Game().IncreaseArmor(-Game().Armor());
    Game().IncreaseArmor(c.armorSteps[0]);
    Game().IncreaseArmor(c.armorSteps[1]);
    Player().HealPlayer(1.0f);
    const int32_t before = Player().Health();
    Player().TakeDamage(c.strike, false);
    EXPECT_EQ(before - Player().Health(), c.expected) << "armour " << Game().Armor() << ", strike " << c.strike;
  }
}

TEST_F(CombatTest, HealsAndMaximumHealthFollowTheUpgrades) {
  ASSERT_EQ(Player().MaxHealth(), kPlayerHealth);
  Player().TakeDamage(20, false);
  Player().HealPlayer(0.5f);
  EXPECT_EQ(Player().Health(), kPlayerHealth);  // capped, not 1.3 times
  Game().IncreaseMaxHealth(0.25f);
  EXPECT_EQ(Player().MaxHealth(), static_cast<int>(std::ceil(1.25f * static_cast<float>(kPlayerHealth))));
  EXPECT_EQ(Player().Health(), kPlayerHealth);  // raising the maximum heals nothing
}

// The killing blow ends the fight for a soldier: a lifesteal that lands in its
// dying moments does not bring it back to be struck again, nor does any heal.
TEST_F(CombatTest, ADyingPlayerIsNeitherHealedByLifestealNorStruckAgain) {
  SetChances(-1, -1, -1);
  Game().IncreaseLifestealAmount(0.3f);
  Player().TakeDamage(Player().Health() - 3, false);
  ASSERT_EQ(Player().Health(), 3);
  Player().TakeDamage(kWeakStrike, false);
  ASSERT_TRUE(Player().IsDead());
  EnemyController& enemy = AddEnemy(kWeak, 1.0f, kOffTheBand, 1000);
  enemy.TakeDamage(20, false);  // would heal 6
  Player().HealPlayer(0.5f);
  EXPECT_EQ(Player().Health(), 0);
  Player().TakeDamage(kWeakStrike, false);
  EXPECT_EQ(Player().Health(), 0);
  EXPECT_TRUE(Player().IsDead());
}

TEST_F(CombatTest, AWeaponHitDealsTheMultipliedAndCriticalDamageAndVanishes) {
  struct Case {
    float damageUp, critical;
    int32_t expected;
  } cases[] = {{0, -1, kAxeDamage}, {0.1f, -1, 11}, {0.1f, 1, 14}};  // 1.1 x 10; then 1.25 x 11 = 13.75
  float x = -0.5f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    SetChances(-1, -1, c.critical);
    Game().IncreaseDamage(c.damageUp - (Game().DamageMultiplier() - 1.0f));
    EnemyController& enemy = AddEnemy(kWeak, x += 1.2f, kOffTheBand);
    WeaponPoolManager& pool = Pool(WeaponType::Axe);
    engine::Ref<WeaponController> axe = pool.GetPool();
    axe->transform().SetPosition(enemy.transform().Position() + engine::Vector3(0, 0.4f, 0));
    axe->EnableCollider(0.0f);
    level.Step(3);
    EXPECT_EQ(enemy.Health(), kWeakHealth - c.expected);
    EXPECT_EQ(enemy.CritText()->sceneObject().ActiveSelf(), c.critical > 0);
    EXPECT_FALSE(axe->sceneObject().ActiveSelf());
    pool.SetPool(axe);
  }
}

TEST_F(CombatTest, AWeaponHitsOnlyTheFirstEnemyItTouchesAndNothingBeforeItIsArmed) {
  SetChances(-1, -1, -1);
  // Two enemies on one spot: the sword reaches both in the same step.
  EnemyController& first = AddEnemy(kWeak, 1.0f, kOffTheBand);
  EnemyController& second = AddEnemy(kWeak, 1.0f, kOffTheBand);
  WeaponPoolManager& pool = Pool(WeaponType::Sword);
  engine::Ref<WeaponController> sword = pool.GetPool();
  sword->transform().SetPosition(first.transform().Position() + engine::Vector3(0, 0.4f, 0));
  level.Step(3);
  EXPECT_EQ(first.Health() + second.Health(), 2 * kWeakHealth) << "an unarmed weapon passes through";
  EXPECT_TRUE(sword->sceneObject().ActiveSelf());
  sword->EnableCollider(0.0f);
  level.Step(3);
  EXPECT_EQ(first.Health() + second.Health(), 2 * kWeakHealth - sword->Damage());
  EXPECT_FALSE(sword->sceneObject().ActiveSelf());
  pool.SetPool(sword);
}

TEST_F(CombatTest, AWeaponThatStepsRightOverAnEnemyStillHitsIt) {
  SetChances(-1, -1, -1);
  EnemyController& enemy = AddEnemy(kWeak, 1.0f, kOffTheBand);
  const engine::Vector3 body = enemy.transform().Position() + engine::Vector3(0, 0.4f, 0);
  WeaponPoolManager& pool = Pool(WeaponType::Axe);
  engine::Ref<WeaponController> axe = pool.GetPool();
  axe->transform().SetPosition(body - engine::Vector3(2.0f, 0, 0));
  axe->EnableCollider(0.0f);
  level.Step(2);
  ASSERT_EQ(enemy.Health(), kWeakHealth);
  // One slow frame carries it from well before the enemy to well past it.
  axe->transform().SetPosition(body + engine::Vector3(2.0f, 0, 0));
  level.Step(1);
  EXPECT_EQ(enemy.Health(), kWeakHealth - kAxeDamage);
  EXPECT_FALSE(axe->sceneObject().ActiveSelf());
  pool.SetPool(axe);
}

TEST_F(CombatTest, AnEffectTextRisesFadesAndStartsOverWhenTriggeredAgain) {
  EnemyController& enemy = AddEnemy(kWeak, 1.0f, kOffTheBand);
  engine::TextLabel3D& text = *enemy.CritText();
  ASSERT_FALSE(text.sceneObject().ActiveSelf());
  enemy.EnableCritText();
  EXPECT_TRUE(text.sceneObject().ActiveSelf());
  EXPECT_FLOAT_EQ(text.GetColor().a, 1.0f);
  level.StepSeconds(0.5);
  EXPECT_GT(text.sceneObject().transform().LocalPosition().y, 0.3f);
  EXPECT_GT(text.GetColor().a, 0.9f);  // in-expo: nearly opaque for most of the second
  enemy.EnableCritText();
  EXPECT_FLOAT_EQ(text.sceneObject().transform().LocalPosition().y, 0.0f);
  EXPECT_FLOAT_EQ(text.GetColor().a, 1.0f);
  level.StepSeconds(0.6);  // past the first trigger's second: still shown
  EXPECT_TRUE(text.sceneObject().ActiveSelf());
  level.StepSeconds(0.45);
  EXPECT_FALSE(text.sceneObject().ActiveSelf());
  EXPECT_NEAR(text.sceneObject().transform().LocalPosition().y, 0.8f, 1e-4f);
  EXPECT_LT(text.GetColor().a, 0.01f);
}

TEST_F(CombatTest, AThrownWeaponFliesToTheNearestLivingEnemyAndReturnsToItsPoolAfterHitting) {
  SetChances(-1, -1, -1);
  EnemyController& dying = AddEnemy(kWeak, 0.0f);
  dying.TakeDamage(kWeakHealth, false);
  ASSERT_TRUE(dying.IsDead());
  EnemyController& target = AddEnemy(kWeak, 1.5f);
  AddEnemy(kWeak, 3.5f);
  EXPECT_EQ(Player().NearestEnemy(), &target);  // the dying one is never a target

  WeaponPoolManager& pool = Pool(WeaponType::Axe);
  const size_t idle = pool.IdleCount();
  Player().ThrowWeapon(WeaponType::Axe);
  level.StepSeconds(0.55);
  ASSERT_EQ(pool.IdleCount(), idle - 1);
  const int frames = level.StepUntil([&] { return target.Health() < kWeakHealth; }, 120);
  ASSERT_LT(frames, 120) << "the axe never hit";
  EXPECT_EQ(target.Health(), kWeakHealth - kAxeDamage);
  level.StepUntil([&] { return pool.IdleCount() == idle; }, 120);
  EXPECT_EQ(pool.IdleCount(), idle);
  for (engine::Transform* copy : pool.transform().Children()) {
    EXPECT_FALSE(copy->sceneObject().ActiveSelf());
    EXPECT_FALSE(copy->sceneObject().GetComponent<WeaponController>()->WeaponCollider()->Enabled());
  }
}

TEST_F(CombatTest, ThrowsGoToTheDefaultTargetWithoutAnEnemyInRangeAndNotWhileWalking) {
  WeaponPoolManager& pool = Pool(WeaponType::Sword);
  const size_t idle = pool.IdleCount();
  AddEnemy(kWeak, layout::kPlayerX + Player().DetectionRange() + 1.0f);  // out of range
  Game().IncreaseBonusBullets(2);
  Player().ToggleWalking(false);  // standing again takes up the bonus bullets
  ASSERT_EQ(Player().BulletCount(), 3);
  Player().ThrowWeapon(WeaponType::Sword);
  level.StepSeconds(0.55);
  EXPECT_EQ(pool.IdleCount(), idle - 3);
  const engine::Vector3 target = Player().WeaponDefaultTarget()->transform().Position();
  level.StepUntil([&] { return pool.IdleCount() == idle; }, 120);
  EXPECT_EQ(pool.IdleCount(), idle);
  int landed = 0;
  for (engine::Transform* copy : pool.transform().Children())
    if (glm::distance(copy->Position(), target) < 0.01f) ++landed;
  EXPECT_EQ(landed, 3);

  Player().ThrowWeapon(WeaponType::Sword);
  Player().ToggleWalking(true);
  level.StepSeconds(0.6);
  EXPECT_EQ(pool.IdleCount(), idle);  // dropped: the character was walking when it was due
}

TEST_F(CombatTest, AThrowWithNothingToFlyAtPutsItsWeaponsBackInThePool) {
  WeaponPoolManager& pool = Pool(WeaponType::Hammer);
  const size_t idle = pool.IdleCount();
  Player().SetWeaponDefaultTarget(nullptr);
  Player().ThrowWeapon(WeaponType::Hammer);
  level.StepSeconds(0.55);
  EXPECT_EQ(pool.IdleCount(), idle);
  for (engine::Transform* copy : pool.transform().Children()) EXPECT_FALSE(copy->sceneObject().ActiveSelf());
}

TEST_F(CombatTest, ABombDamagesEveryEnemyItCrossesAfterItsDelayAndExplodesAtTheEnd) {
  SetChances(-1, -1, -1);
  std::vector<EnemyController*> enemies;
  for (float x : {0.0f, 1.0f, 2.0f}) enemies.push_back(&AddEnemy(kWeak, x, kOffTheBand));
  WeaponPoolManager& pool = Pool(WeaponType::Bomb);
  engine::Ref<WeaponController> bomb = pool.GetPool();
  engine::SceneObject* blast = bomb->ExplosionVfx();
  bomb->transform().SetPosition({-1.5f, layout::kGroundY + 1.4f, 0});
  bomb->EnableCollider(0.0f);
  level.Step(1);
  // Across all three, a little each frame, as a flight would.
  for (int i = 0; i < 60; ++i) {
    bomb->transform().SetPosition(bomb->transform().Position() + engine::Vector3(0.07f, 0, 0));
    level.Step(1);
    for (EnemyController* enemy : enemies) {
      if (enemy->Health() < kWeakHealth) {
        EXPECT_EQ(enemy->Health(), kWeakHealth - kBombDamage);
      }
    }
  }
  level.StepSeconds(0.35);
  for (EnemyController* enemy : enemies) EXPECT_EQ(enemy->Health(), kWeakHealth - kBombDamage);
  EXPECT_TRUE(bomb->sceneObject().ActiveSelf());  // it passed through

  bomb->StopRotatingWeapon();
  EXPECT_FALSE(bomb->sceneObject().ActiveSelf());
  EXPECT_TRUE(blast->ActiveSelf());
  EXPECT_EQ(blast->transform().Parent(), nullptr);
  pool.SetPool(bomb);

  // Taken again while its blast still plays: no damage, and no second explosion.
  engine::Ref<WeaponController> again;
  while (again != bomb) {
    again = pool.GetPool();
    if (again != bomb) pool.SetPool(again);
  }
  ASSERT_TRUE(blast->ActiveSelf());
  bomb->transform().SetPosition(enemies[0]->transform().Position() + engine::Vector3(0, 0.4f, 0));
  bomb->EnableCollider(0.0f);
  level.Step(6);
  bomb->StopRotatingWeapon();
  EXPECT_TRUE(bomb->sceneObject().ActiveSelf());
  level.StepSeconds(0.4);
  EXPECT_EQ(enemies[0]->Health(), kWeakHealth - kBombDamage);
  EXPECT_FALSE(blast->ActiveSelf());  // the blast hid itself
  pool.SetPool(bomb);
}

TEST_F(CombatTest, AKilledEnemyPaysItsCoinsAndIsCountedAfterItsDeath) {
  SetChances(-1, -1, -1);
  // The head-up display credits the coins of a kill; a scene built without its
  // interface gets the bare manager.
  if (!UIManager::Instance()) level.Engine().CreateObject("UIManager").AddComponent<UIManager>();
  EnemyController& enemy = AddEnemy(kWeak, 2.0f);
  const int32_t coins = Game().Coin();
  const int32_t dead = Game().DeadEnemyCount();
  const int32_t alive = level.Spawner().AliveEnemyCount();
  enemy.TakeDamage(100, false);
  EXPECT_TRUE(enemy.IsDead());
  EXPECT_EQ(enemy.Health(), 0);
  EXPECT_FALSE(enemy.BodyCollider()->Enabled());
  EXPECT_FALSE(enemy.SoldierCanvas()->ActiveSelf());
  EXPECT_TRUE(enemy.SoldierAnimator()->GetBool("isDead"));
  EXPECT_EQ(level.Spawner().AliveEnemyCount(), alive - 1);  // at once
  level.StepSeconds(0.95);
  EXPECT_EQ(Game().Coin(), coins);
  level.StepSeconds(0.1);
  EXPECT_EQ(Game().Coin(), coins + enemy.GoldValue());  // a second after the kill
  level.StepSeconds(0.75);
  EXPECT_TRUE(enemy.sceneObject().ActiveSelf());
  EXPECT_EQ(Game().DeadEnemyCount(), dead);
  level.StepSeconds(0.2);
  EXPECT_FALSE(enemy.sceneObject().ActiveSelf());
  EXPECT_EQ(Game().DeadEnemyCount(), dead + 1);
  for (const auto& sprite : enemy.SpriteRenderers()) EXPECT_FLOAT_EQ(sprite->GetColor().a, 0.0f);
}

TEST_F(CombatTest, AHeroWhoIsGoneIsNotAskedToThrowOrHealAnyMore) {
  Game().IncreaseLifestealAmount(0.5f - Game().LifestealAmount());
  EnemyController& enemy = AddEnemy(kWeak, 1.0f, kOffTheBand, 500);
  Player().TakeDamage(Player().Health(), false);
  ASSERT_LT(level.StepUntil([&] { return !Player().sceneObject().ActiveInHierarchy(); }, 60 * 10), 60 * 10);
  engine::LogCapture log;
  Player().ThrowWeapon(WeaponType::Axe, nullptr);  // a weapon gear that was filling fills up now
  enemy.TakeDamage(10, false);                     // a weapon still in flight lands, with lifesteal
  level.Step(60);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << (log.Texts().empty() ? "" : log.Texts()[0]);
  EXPECT_EQ(Player().Health(), 0);
}

TEST_F(CombatTest, TheSlowUpgradeActsOnceOnEachEnemysFirstFrame) {
  Game().IncreaseSlowChance(0.3f);
  EnemyController& slowed = AddEnemy(kWeak, 3.0f);
  EXPECT_FLOAT_EQ(slowed.Agent()->Speed(), slowed.MoveSpeed() * 0.7f);
  Game().IncreaseSlowChance(0.3f);
  level.Step(1);
  EXPECT_FLOAT_EQ(slowed.Agent()->Speed(), slowed.MoveSpeed() * 0.7f);  // already walking: unchanged
  EnemyController& later = AddEnemy(kWeak, 3.5f);
  EXPECT_FLOAT_EQ(later.Agent()->Speed(), later.MoveSpeed() * (1.0f - 0.6f));
}

TEST_F(CombatTest, AnEnemyTouchingThePlayerTwiceStrikesTwicePerInterval) {
  EnemyController& enemy = AddEnemy(kWeak, layout::kPlayerX + 2.0f);
  ASSERT_LT(level.StepUntil([&] { return enemy.HasMetPlayer(); }, 60 * 5), 60 * 5);
  EXPECT_EQ(enemy.Agent()->IsStopped(), true);
  // Out of touch and back: a second contact starts a second melee loop.
  const engine::Vector3 at = enemy.transform().Position();
  enemy.transform().SetPosition(at + engine::Vector3(2.0f, 0, 0));
  level.Step(2);
  enemy.transform().SetPosition(at);
  level.Step(1);
  level.StepSeconds(0.6);  // the second loop's first strike has landed
  const int32_t before = Player().Health();
  level.StepSeconds(3 * kWeakInterval);
  EXPECT_EQ(before - Player().Health(), 2 * 3 * kWeakStrike);
}

TEST(CombatLevelTest, ThePlayersDeathStopsTheLevelWithEveryEnemyGone) {
  LevelFixture level;
  level.Start();
  level.Step(1);
  PlayerController& player = *PlayerController::Instance();
  player.TakeDamage(player.Health() - 6, false);  // one or two strikes from the end
  bool stopped = false;
  struct Listener : engine::Component {
    std::function<void()> heard;
    void OnEnabled() override { GameManager::PlayerDieAction.Add(this, &Listener::Heard); }
    void OnDisabled() override { GameManager::PlayerDieAction.Remove(this, &Listener::Heard); }
    void Heard() { heard(); }
  };
  auto& listener = *level.Engine().CreateObject("listener").AddComponent<Listener>();
  listener.heard = [&] { stopped = true; };
  level.StepUntil([&] { return player.IsDead(); }, 60 * 40);
  ASSERT_TRUE(player.IsDead());
  ASSERT_GT(level.SpawnedEnemyCount(), 0u);
  EXPECT_FALSE(stopped);
  const int frames = level.StepUntil([&] { return stopped; }, 60 * 3);
  EXPECT_NEAR(frames, 1.9 * 60, 2);
  EXPECT_FALSE(player.sceneObject().ActiveSelf());
  size_t active = 0;
  for (engine::Transform* child : level.Spawner().transform().Children())
    if (child->sceneObject().ActiveSelf()) ++active;
  EXPECT_EQ(active, 0u);
}

TEST(CombatLevelTest, ADestroyedPoolLeavesTheRegistryAloneAndTheOthersServe) {
  LevelFixture level;
  level.StartAtLevel();
  level.Step(12);
  level.Engine().Destroy(WeaponPoolManager::GetPoolManager(WeaponType::Sword)->sceneObject());
  level.Step(1);
  EXPECT_EQ(WeaponPoolManager::GetPoolManager(WeaponType::Sword), nullptr);
  EXPECT_EQ(WeaponPoolManager::PoolManagers().size(), content::Tables().weapons.size() - 1);
  WeaponPoolManager* axes = WeaponPoolManager::GetPoolManager(WeaponType::Axe);
  ASSERT_NE(axes, nullptr);
  const size_t idle = axes->IdleCount();
  PlayerController::Instance()->ThrowWeapon(WeaponType::Axe);
  PlayerController::Instance()->ThrowWeapon(WeaponType::Sword);  // no pool: nothing thrown
  level.StepSeconds(0.55);
  EXPECT_EQ(axes->IdleCount(), idle - 1);
}

TEST(CombatLevelTest, PoolsRefillAfterASceneReloadWithNoStaleRegistryEntry) {
  LevelFixture level;
  level.StartAtLevel();
  level.Step(12);
  ASSERT_EQ(WeaponPoolManager::PoolManagers().size(), content::Tables().weapons.size());
  WeaponPoolManager* before = WeaponPoolManager::GetPoolManager(WeaponType::Hammer);
  const auto firstFill = static_cast<size_t>(content::Tables().poolFirstTimeSpawnCount);
  EXPECT_EQ(before->IdleCount(), firstFill);

  level.Engine().LoadScene(content::kLevelSceneIndex);
  level.Step(1);
  const auto& registry = WeaponPoolManager::PoolManagers();
  ASSERT_EQ(registry.size(), content::Tables().weapons.size());
  for (size_t i = 0; i < registry.size(); ++i) {
    ASSERT_TRUE(registry[i]) << "a stale entry";
    EXPECT_EQ(registry[i]->GetWeaponType(), static_cast<WeaponType>(i));
  }
  level.Step(12);
  WeaponPoolManager* after = WeaponPoolManager::GetPoolManager(WeaponType::Hammer);
  EXPECT_EQ(after->IdleCount(), firstFill);
  PlayerController::Instance()->ThrowWeapon(WeaponType::Hammer);
  level.StepSeconds(0.55);
  EXPECT_EQ(after->IdleCount(), firstFill - 1);
}

}  // namespace
