// Animator parameters: booleans and triggers set by the game, read by the renderer.

#include <gtest/gtest.h>

#include "engine/animator.hpp"
#include "engine/core.hpp"

namespace {

// Checks that animator parameters keep their kind: a boolean reads back, a trigger is taken once,
// and a use with an unknown name or the wrong kind warns and changes nothing. The first test works
// by name and the second through ids, which still follow the name after the parameter is declared
// again as another kind. Each LogCapture is made just before the misuses, so the warning counts
// cover only those.
TEST(AnimatorTest, BooleansAndTriggersReadBackAndUnknownNamesWarn) {
  engine::Engine e(1);
  auto animator = e.CreateObject("soldier").AddComponent<engine::Animator>();
  animator->AddBool("isWalking");
  animator->AddTrigger("isAttack");

  animator->SetBool("isWalking", true);
  EXPECT_TRUE(animator->GetBool("isWalking"));
  animator->SetTrigger("isAttack");
  EXPECT_TRUE(animator->IsTriggerSet("isAttack"));
  EXPECT_TRUE(animator->ConsumeTrigger("isAttack")) << "the renderer takes the trigger once";
  EXPECT_FALSE(animator->ConsumeTrigger("isAttack"));
  animator->SetTrigger("isAttack");
  animator->ResetTrigger("isAttack");
  EXPECT_FALSE(animator->IsTriggerSet("isAttack"));

  engine::LogCapture log;
  animator->SetBool("isDead", true);
  animator->SetBool("isAttack", true);  // a trigger is not a boolean
  EXPECT_FALSE(animator->GetBool("isDead"));
  // One warning each for setting 'isDead', setting 'isAttack' as a boolean and reading 'isDead'.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 3u);
  EXPECT_TRUE(log.Contains("has no boolean parameter 'isDead'"));
  EXPECT_FALSE(animator->IsTriggerSet("isAttack"));
  // The failed SetBool must not have added 'isDead' as a third parameter.
  EXPECT_EQ(animator->Parameters().size(), 2u);
}

TEST(AnimatorTest, IdsReadTheNamedParameterAndStayGoodWhenItIsDeclaredAgain) {
  engine::Engine e(1);
  auto animator = e.CreateObject("soldier").AddComponent<engine::Animator>();
  animator->AddBool("isWalking");
  animator->AddTrigger("isHit");
  const auto walking = animator->Id("isWalking");
  const auto hit = animator->Id("isHit");

  animator->SetBool("isWalking", true);
  EXPECT_TRUE(animator->GetBool(walking));
  animator->SetTrigger("isHit");
  EXPECT_TRUE(animator->ConsumeTrigger(hit));
  EXPECT_FALSE(animator->ConsumeTrigger(hit)) << "taken once, through the id as by name";
  EXPECT_FALSE(animator->IsTriggerSet("isHit"));

  animator->AddBool("isHit", true);  // declared again as a boolean, in its place
  EXPECT_TRUE(animator->GetBool(animator->Id("isHit")));
  engine::LogCapture log;
  EXPECT_FALSE(animator->ConsumeTrigger(hit)) << "no longer a trigger";
  EXPECT_TRUE(animator->GetBool(hit)) << "the trigger warning took nothing";
  EXPECT_FALSE(animator->GetBool(animator->Id("isDead")));
  // One warning is for taking a boolean as a trigger and one for the undeclared 'isDead'; reading
  // the boolean through the old id gives none.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u);
  EXPECT_TRUE(log.Contains("has no trigger parameter 'isHit'"));
}

}  // namespace
