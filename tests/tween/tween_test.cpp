// Tweens, run headless through the engine's frames with a fixed delta. 1/64 s
// is exact in binary, so half a second is exactly 32 frames.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/catmull_rom_path.hpp"
#include "engine/core.hpp"
#include "engine/tween.hpp"
#include "tween/tween_fixtures.hpp"

namespace {

using engine::Color;
using engine::Ease;
using engine::LoopType;
using engine::Quaternion;
using engine::SceneObject;
using engine::Tween;
using engine::Vector3;
namespace fx = tween_fixtures;

// Run and the direct RunFrames calls share this step, so times in the tests are best picked as
// multiples of 1/64 s: 0.125 s is 8 frames, 0.25 s is 16.
constexpr double kDelta = 1.0 / 64.0;

class TweenTest : public ::testing::Test {
 protected:
  engine::Engine engine;
  // Bound to the engine declared just above. Members are built in declaration order, so the engine
  // has to stay first or this would be looked up on an engine that does not exist yet.
  engine::TweenManager& tweens = engine::TweenManager::Of(engine);

  // Rounds to the nearest whole frame, so 0.1875 s gives 12 frames and 0.0 s gives none. A time
  // that is no multiple of kDelta would silently run a little long or short.
  void Run(double seconds) { engine.RunFrames(static_cast<int>(std::lround(seconds / kDelta)), kDelta); }
  SceneObject& Object(const std::string& name = "thing") { return engine.CreateObject(name); }
};

// Signed turn about z of a rotation, in (-180, 180].
float TurnAboutZ(const Quaternion& q) { return engine::math::DeltaAngle(0.0f, engine::math::EulerAngles(q).z); }

// --- every kind: start, middle, end ----------------------------------------

struct KindCase {
  const char* name;
  // Makes the tween (1 s) and answers a reader of the tweened value.
  std::function<std::function<float()>(engine::Engine&)> make;
  // Read before a single frame has run, so it also shows that making a tween leaves the value as
  // it was.
  float start;
  float middle;  // at 0.5 s, with the case's ease
  float end;
};

TEST_F(TweenTest, EveryKindStartsMovesWithItsEaseAndEndsOnTarget) {
  const std::vector<KindCase> cases = {
      {"world x under a moved parent (out-quad by default)",
       [](engine::Engine& e) {
         // The parent's offset puts the child at world x 5 while its local x is 0, so a tween that
         // mixed up the two spaces would miss. Half way the value is 5 - 10 * 0.75 = -2.5.
         auto& parent = e.CreateObject("parent");
         parent.transform().SetPosition({5, 0, 0});
         auto& o = e.CreateObject("child", &parent.transform());
         engine::TweenManager::Of(e).MoveXTo(o, -5.0f, 1.0f);
         return std::function<float()>([&o] { return o.transform().Position().x; });
       },
       5.0f, -2.5f, -5.0f},
      {"world position",
       [](engine::Engine& e) {
         auto& o = e.CreateObject("o");
         engine::TweenManager::Of(e).MoveTo(o, {0, 4, 0}, 1.0f).SetEase(Ease::Linear);
         return std::function<float()>([&o] { return o.transform().Position().y; });
       },
       0.0f, 2.0f, 4.0f},
      {"local position",
       [](engine::Engine& e) {
         auto& o = e.CreateObject("o");
         engine::TweenManager::Of(e).LocalMoveTo(o, {0, 0, 2}, 1.0f).SetEase(Ease::Linear);
         return std::function<float()>([&o] { return o.transform().LocalPosition().z; });
       },
       0.0f, 1.0f, 2.0f},
      {"local y, leaving x alone",
       [](engine::Engine& e) {
         auto& o = e.CreateObject("o");
         o.transform().SetLocalPosition({3, 0, 0});
         engine::TweenManager::Of(e).LocalMoveYTo(o, 0.8f, 1.0f);
         return std::function<float()>([&o] {
           // Ten times the drift of x from 3 is added to y, so a tween that touched x would push
           // the reading off. With x kept, the middle is 0.8 * 0.75 = 0.6.
           return o.transform().LocalPosition().y + 10.0f * (o.transform().LocalPosition().x - 3);
         });
       },
       0.0f, 0.6f, 0.8f},
      {"uniform scale",
       [](engine::Engine& e) {
         auto& o = e.CreateObject("o");
         // The middle follows from the default ease: 1 + 0.5 * 0.75 = 1.375. Reading z shows that
         // the single number reaches more than the x axis.
         engine::TweenManager::Of(e).ScaleTo(o, 1.5f, 1.0f);
         return std::function<float()>([&o] { return o.transform().LocalScale().z; });
       },
       1.0f, 1.375f, 1.5f},
      {"scale to a vector",
       [](engine::Engine& e) {
         auto& o = e.CreateObject("o");
         engine::TweenManager::Of(e).ScaleTo(o, Vector3(1, 3, 1), 1.0f).SetEase(Ease::Linear);
         return std::function<float()>([&o] { return o.transform().LocalScale().y; });
       },
       1.0f, 2.0f, 3.0f},
      {"local Euler rotation",
       [](engine::Engine& e) {
         auto& o = e.CreateObject("o");
         engine::TweenManager::Of(e).LocalRotateTo(o, Vector3(0, 0, -90), 1.0f).SetEase(Ease::Linear);
         return std::function<float()>([&o] { return TurnAboutZ(o.transform().LocalRotation()); });
       },
       0.0f, -45.0f, -90.0f},
      {"local quaternion rotation",
       [](engine::Engine& e) {
         auto& o = e.CreateObject("o");
         engine::TweenManager::Of(e)
             .LocalRotateTo(o, engine::math::AngleAxis(90, {0, 1, 0}), 1.0f)
             .SetEase(Ease::Linear);
         return std::function<float()>([&o] {
           // Measured as the angle away from no rotation, which has no sign: this case checks how
           // far the object turns, and the Euler case above checks the direction.
           return engine::math::Angle(engine::math::Identity(), o.transform().LocalRotation());
         });
       },
       0.0f, 45.0f, 90.0f},
      {"path through three points",
       [](engine::Engine& e) {
         auto& o = e.CreateObject("o");
         engine::TweenManager::Of(e).FollowPath(o, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, 1.0f).SetEase(Ease::Linear);
         return std::function<float()>([&o] { return o.transform().Position().x; });
       },
       0.0f, 2.0f, 4.0f},
      {"float through getter and setter",
       [](engine::Engine& e) {
         // The value lives in a shared pointer because the getter, the setter and the reader all
         // outlast this function; a plain local would be gone by the first frame.
         auto v = std::make_shared<float>(0.0f);
         engine::TweenManager::Of(e).FloatTo(e.CreateObject("holder"), [v] { return *v; }, [v](float x) { *v = x; }, 100.0f, 1.0f);
         return std::function<float()>([v] { return *v; });
       },
       0.0f, 75.0f, 100.0f},
      {"integer rounds to the nearest (7.5 -> 8)",
       [](engine::Engine& e) {
         auto v = std::make_shared<int32_t>(0);
         engine::TweenManager::Of(e).IntTo(e.CreateObject("holder"), [v] { return *v; }, [v](int32_t x) { *v = x; }, 10, 1.0f);
         return std::function<float()>([v] { return static_cast<float>(*v); });
       },
       0.0f, 8.0f, 10.0f},
      {"fill amount",
       [](engine::Engine& e) {
         auto image = e.CreateObject("bar").AddComponent<fx::Image>();
         engine::TweenManager::Of(e).FillTo(*image, 1.0f, 1.0f).SetEase(Ease::Linear);
         return std::function<float()>([image] { return image->FillAmount(); });
       },
       0.0f, 0.5f, 1.0f},
      {"colour to clear white",
       [](engine::Engine& e) {
         auto sprite = e.CreateObject("body").AddComponent<fx::Sprite>();
         // The sprite starts out white with alpha 1, so out-quad leaves 1 - 0.75 = 0.25 of the
         // alpha at half time.
         engine::TweenManager::Of(e).ColorTo(*sprite, Color(1, 1, 1, 0), 1.0f);
         return std::function<float()>([sprite] { return sprite->GetColor().a; });
       },
       1.0f, 0.25f, 0.0f},
      {"colour with alpha rising, the other channels kept",
       [](engine::Engine& e) {
         auto label = e.CreateObject("text").AddComponent<fx::Sprite>();
         // Green starts at its target value, so the reader can add ten times its drift from 0.5
         // and expose a tween that disturbs the other channels.
         label->SetColor(Color(1, 0.5f, 0, 0));
         engine::TweenManager::Of(e).ColorTo(*label, Color(1, 0.5f, 0, 1), 1.0f).SetEase(Ease::Linear);
         return std::function<float()>(
             [label] { return label->GetColor().a + 10.0f * (label->GetColor().g - 0.5f); });
       },
       0.0f, 0.5f, 1.0f},
      {"alpha with in-expo",
       [](engine::Engine& e) {
         auto label = e.CreateObject("text").AddComponent<fx::Sprite>();
         label->SetColor(Color(0, 0, 0, 1));
         // In-expo is 2^(10 * (t - 1)), which at t = 0.5 is 2^-5. The fade has therefore covered
         // just 1/32 of the way at half time.
         engine::TweenManager::Of(e).FadeTo(*label, 0.0f, 1.0f).SetEase(Ease::InExpo);
         return std::function<float()>([label] { return label->GetColor().a; });
       },
       1.0f, 1.0f - 1.0f / 32.0f, 0.0f},
      {"material float of the renderer's own material",
       [](engine::Engine& e) {
         auto r = e.CreateObject("enemy").AddComponent<fx::Renderer>();
         engine::TweenManager::Of(e).MaterialFloatTo(*r, "_HitEffectBlend", 0.8f, 1.0f);
         return std::function<float()>([r] {
           // The shared material's value counts ten times, so a write to it instead of the
           // renderer's own one would show. A name that was not set reads as 0, which gives the
           // start value.
           return r->GetMaterial().GetFloat("_HitEffectBlend") +
                  10.0f * r->SharedMaterial().GetFloat("_HitEffectBlend");
         });
       },
       0.0f, 0.6f, 0.8f},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh engine per case keeps the closing count down to this case's tween. The reader holds
    // references into the engine's objects, so it must not be used after the engine is gone.
    engine::Engine e;
    const std::function<float()> read = c.make(e);
    EXPECT_NEAR(read(), c.start, 1e-4f);
    e.RunFrames(32, kDelta);
    EXPECT_NEAR(read(), c.middle, 1e-4f);
    e.RunFrames(32, kDelta);
    // The end is held to a tighter bound than the start and the middle: the tween has to land on
    // its target, not merely near it.
    EXPECT_FLOAT_EQ(read(), c.end);
    // A finished tween must also leave the manager, or ended tweens would pile up over a long
    // game.
    EXPECT_EQ(engine::TweenManager::Of(e).Count(), 0u);
  }
}

// The ends are compared exactly because in-expo's plain formula gives 2^-10 at 0, not 0; a tween
// using it unadjusted would jump at its start.
TEST(EaseTest, CurvesHitTheirEndsExactly) {
  struct Case {
    Ease ease;
    float quarter;
  };
  // The quarter values follow from the formulas: out-quad gives 1 - 0.75 * 0.75 = 0.4375, and
  // in-expo gives 2^(10 * (0.25 - 1)) = 2^-7.5.
  for (const Case c : {Case{Ease::Linear, 0.25f}, Case{Ease::OutQuad, 0.4375f},
                       Case{Ease::InExpo, std::exp2(-7.5f)}}) {
    EXPECT_EQ(engine::EaseValue(c.ease, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(engine::EaseValue(c.ease, 0.25f), c.quarter);
    EXPECT_EQ(engine::EaseValue(c.ease, 1.0f), 1.0f);
  }
}

// --- rotation the short way --------------------------------------------------

TEST_F(TweenTest, EulerRotationTurnsEachAngleTheShortWay) {
  struct Case {
    float startZ;
    float targetZ;
    // The signed turn expected over the whole tween, which may differ from target minus start:
    // from 350 to 10 it is +20, not -340.
    float turn;
  };
  // A plain difference of 270 is brought to -90 and one of -340 to 20. A difference of exactly 180
  // either way is left alone.
  const Case cases[] = {
      {0, -180, -180},  // exactly half a turn keeps the target's sign
      {0, 180, 180},   {0, 270, -90}, {90, -90, -180}, {350, 10, 20}, {10, 350, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startZ << " -> " << c.targetZ);
    auto& o = Object();
    o.transform().SetLocalEulerAngles({0, 0, c.startZ});
    tweens.LocalRotateTo(o, Vector3(0, 0, c.targetZ), 1.0f).SetEase(Ease::Linear);
    // Checked half way because the end cannot tell the directions apart: turns of 180 and -180
    // finish in the same orientation, but their middles are at 90 and -90.
    Run(0.5);
    EXPECT_LT(engine::math::Angle(o.transform().LocalRotation(),
                                  engine::math::Euler(0, 0, c.startZ + c.turn / 2)),
              0.01f);
  }
}

// --- loops ------------------------------------------------------------------

TEST_F(TweenTest, YoyoWithTwoLoopsEndsWhereItStarted) {
  auto& icon = Object("coin icon");
  int completions = 0;
  // Two loops of 0.25 s make one full pulse of 0.5 s, out and back.
  Tween pulse = tweens.ScaleTo(icon, 1.5f, 0.25f).SetLoops(2, LoopType::Yoyo).OnComplete([&] {
    ++completions;
  });
  Run(0.125);
  EXPECT_FLOAT_EQ(icon.transform().LocalScale().x, 1.375f);  // out-quad half way out
  Run(0.125);
  EXPECT_FLOAT_EQ(icon.transform().LocalScale().x, 1.5f);
  Run(0.125);
  // The way back is the way out played backwards: at its middle, the same value.
  EXPECT_FLOAT_EQ(icon.transform().LocalScale().x, 1.375f);
  Run(0.125);
  EXPECT_FLOAT_EQ(icon.transform().LocalScale().x, 1.0f);
  // The callback belongs to the tween and not to its loops, so two loops still complete once.
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(pulse.IsAlive());
}

TEST_F(TweenTest, EndlessYoyoAndRestartLoopsKeepGoing) {
  auto& button = Object("fight button");
  auto& bar = Object("bar");
  // A loop count of -1 means no end; this tween lives until it is killed or its target goes.
  Tween yoyo = tweens.ScaleTo(button, 1.15f, 0.5f).SetLoops(-1, LoopType::Yoyo);
  // No loop type is given here, and the checks below show what that means: the value starts over
  // in each loop instead of adding up, so three loops end at 1 and not at 3.
  Tween restart = tweens.LocalMoveTo(bar, {1, 0, 0}, 0.5f).SetEase(Ease::Linear).SetLoops(3);
  Run(10.25);  // yoyo: twenty loops and half of the next, which goes out again
  EXPECT_TRUE(yoyo.IsAlive());
  // 10.25 s at 0.5 s a loop is 20.5 loops. Twenty is even, so the yoyo is on its way out again,
  // and half way there out-quad has covered 0.75 of the 0.15.
  EXPECT_EQ(yoyo.CompletedLoops(), 20);
  EXPECT_NEAR(button.transform().LocalScale().x, 1.0f + 0.15f * 0.75f, 1e-5f);
  EXPECT_FALSE(restart.IsAlive());
  EXPECT_FLOAT_EQ(bar.transform().LocalPosition().x, 1.0f);

  auto& other = Object("restart");
  tweens.LocalMoveTo(other, {1, 0, 0}, 0.5f).SetEase(Ease::Linear).SetLoops(3);
  // 0.75 s is one and a half loops, so a linear move from 0 to 1 stands at 0.5.
  Run(0.75);  // the second loop starts over from the start value
  EXPECT_FLOAT_EQ(other.transform().LocalPosition().x, 0.5f);
}

// The gear turns -180 degrees per second and the weapon 90 degrees per half second. Whole
// rotations are compared instead of Euler angles, since the totals soon pass a full turn.
TEST_F(TweenTest, IncrementalEndlessRotationAddsTheSameTurnEveryLoop) {
  auto& gear = Object("initial gear");
  auto& weapon = Object("weapon");
  tweens.LocalRotateTo(gear, Vector3(0, 0, -180), 1.0f)
      .SetEase(Ease::Linear)
      .SetLoops(-1, LoopType::Incremental);
  // The same with a quaternion step: a quarter turn about y per loop.
  tweens.LocalRotateTo(weapon, engine::math::AngleAxis(90, {0, 1, 0}), 0.5f)
      .SetEase(Ease::Linear)
      .SetLoops(-1, LoopType::Incremental);
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    Run(0.5);
    // The time here is k - 0.5 seconds, so the gear has turned -180 * (k - 0.5) = -180 * k + 90
    // degrees; for k = 1 that is -90.
    EXPECT_LT(engine::math::Angle(gear.transform().LocalRotation(),
                                  engine::math::AngleAxis(-180.0f * k + 90.0f, {0, 0, 1})),
              0.01f);
    Run(0.5);
    EXPECT_LT(engine::math::Angle(gear.transform().LocalRotation(),
                                  engine::math::AngleAxis(-180.0f * k, {0, 0, 1})),
              0.01f);
    // The weapon has finished two quarter turns in each pass, which adds 180 degrees per k.
    EXPECT_LT(engine::math::Angle(weapon.transform().LocalRotation(),
                                  engine::math::AngleAxis(180.0f * k, {0, 1, 0})),
              0.01f);
  }
}

TEST_F(TweenTest, IncrementalFloatLoopsAddTheChangeAgain) {
  float v = 1.0f;
  tweens.FloatTo(Object("holder"), [&] { return v; }, [&](float x) { v = x; }, 3.0f, 0.5f)
      .SetEase(Ease::Linear)
      .SetLoops(3, LoopType::Incremental);
  Run(0.75);
  // The change from 1 to 3 is 2 per loop. One and a half loops give 1 + 2 + 1 = 4, and all three
  // give 1 + 3 * 2 = 7.
  EXPECT_FLOAT_EQ(v, 4.0f);
  Run(0.75);
  EXPECT_FLOAT_EQ(v, 7.0f);
}

// --- kill ---------------------------------------------------------------------

TEST_F(TweenTest, KillWithoutCompletionStopsEverything) {
  auto bar = Object("bar").AddComponent<fx::Image>();
  int updates = 0;
  int completions = 0;
  Tween fill = tweens.FillTo(*bar, 1.0f, 1.0f).SetEase(Ease::Linear).OnUpdate([&] { ++updates; });
  fill.OnComplete([&] { ++completions; });
  Run(0.25);
  // Taken as a snapshot so that the later check shows no update came after the kill, whatever
  // number had come before it.
  const int updatesBefore = updates;
  // Copied before the kill, because Kill empties the handle it is called on. The copy still refers
  // to the ended tween, so it is not empty but no longer alive.
  const Tween copy = fill;
  fill.Kill();
  EXPECT_TRUE(fill.IsEmpty()) << "the handle it was killed through is left empty";
  EXPECT_FALSE(copy.IsEmpty());
  EXPECT_FALSE(copy.IsAlive());
  Run(1.0);
  EXPECT_FLOAT_EQ(bar->FillAmount(), 0.25f);
  EXPECT_EQ(updates, updatesBefore);
  EXPECT_EQ(completions, 0);
  // The copy is const, so a temporary made from it is killed. Asking for completion now must
  // neither call back nor move the bar from 0.25 to its target.
  Tween(copy).Kill(true);  // an ended tween stays ended
  EXPECT_EQ(completions, 0);
  EXPECT_FLOAT_EQ(bar->FillAmount(), 0.25f);
}

TEST_F(TweenTest, KillWithCompletionJumpsToTheEndThenCallsBack) {
  struct Case {
    const char* name;
    int loops;
    LoopType type;
    // Seconds to run before the kill; 0 runs no frame, so that tween is killed before its first
    // step.
    float runFirst;
    // The value a completed tween settles on, which depends on the loops: a two-loop yoyo ends
    // back at 0, and three incremental loops of +1 end at 3.
    float end;
  };
  // The endless case is killed 1.25 s in, during its second loop. It has no last loop to jump to,
  // so it ends that one: two steps of +1 give 2.
  const Case cases[] = {
      {"running", 1, LoopType::Restart, 0.25f, 1.0f},
      {"not started yet", 1, LoopType::Restart, 0.0f, 1.0f},
      {"yoyo of two loops ends at the start", 2, LoopType::Yoyo, 0.25f, 0.0f},
      {"incremental of three loops", 3, LoopType::Incremental, 0.25f, 3.0f},
      {"endless: the end of the current loop", -1, LoopType::Incremental, 1.25f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bar = Object("health bar").AddComponent<fx::Image>();
    std::vector<std::string> calls;
    Tween t = tweens.FillTo(*bar, 1.0f, 1.0f).SetLoops(c.loops, c.type);
    t.OnUpdate([&] { calls.push_back("update " + std::to_string(bar->FillAmount())); });
    t.OnComplete([&] { calls.push_back("complete " + std::to_string(bar->FillAmount())); });
    Run(c.runFirst);
    // Drops the updates of the ordinary frames, leaving just what the kill itself calls.
    calls.clear();
    t.Kill(true);
    EXPECT_FLOAT_EQ(bar->FillAmount(), c.end);
    const std::string end = std::to_string(c.end);
    // The kill makes one update and then one completion, and both already read the final value, so
    // a callback may rely on the target having reached its end.
    EXPECT_EQ(calls, (std::vector<std::string>{"update " + end, "complete " + end}));
    // The first kill emptied this handle, so a second one must change nothing and must not
    // complete the tween again.
    t.Kill(true);
    Run(1.0);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FLOAT_EQ(bar->FillAmount(), c.end);
  }
}

// --- time --------------------------------------------------------------------

TEST_F(TweenTest, UnscaledTweensRunAtTimeScaleZeroAndScaledOnesStandStill) {
  auto& buyButton = Object("buy button");
  auto& coinIcon = Object("coin icon");
  // Stops scaled time, as a pause would, while the engine's frames go on running.
  engine.time().SetTimeScale(0.0f);
  bool pressedBack = false;
  // The press animation: up in 0.1 s, then back in 0.1 s, both on unscaled time.
  tweens.ScaleTo(buyButton, 1.1f, 0.125f).SetEase(Ease::Linear).SetUnscaled().OnComplete([&] {
    // Made from inside the completion of the first half, so it reads its start from the scale of
    // 1.1 that the first half has just reached.
    tweens.ScaleTo(buyButton, 1.0f, 0.125f).SetEase(Ease::Linear).SetUnscaled().OnComplete([&] {
      pressedBack = true;
    });
  });
  Tween scaled = tweens.ScaleTo(coinIcon, 1.5f, 0.125f);
  Run(0.0625);
  EXPECT_FLOAT_EQ(buyButton.transform().LocalScale().x, 1.05f);
  Run(0.0625);
  EXPECT_FLOAT_EQ(buyButton.transform().LocalScale().x, 1.1f);
  Run(0.125 + kDelta);  // the second half starts on the frame after the first ends
  EXPECT_TRUE(pressedBack);
  EXPECT_FLOAT_EQ(buyButton.transform().LocalScale().x, 1.0f);
  // Still alive but not moved: with a time scale of 0 the frames so far added nothing to its
  // elapsed time.
  EXPECT_TRUE(scaled.IsAlive());
  EXPECT_FLOAT_EQ(coinIcon.transform().LocalScale().x, 1.0f);

  engine.time().SetTimeScale(1.0f);
  // The scaled tween still has its whole 0.125 s ahead, so it takes the full 8 frames from here to
  // end.
  Run(0.125);
  EXPECT_FALSE(scaled.IsAlive());
  EXPECT_FLOAT_EQ(coinIcon.transform().LocalScale().x, 1.5f);
}

TEST_F(TweenTest, ATweenRunsTheFrameItIsMadeAndTheFrameOrderDecidesTheRest) {
  // Made before the tween step of a frame: that frame's delta counts.
  auto& scenery1 = Object("scenery 1");
  auto& scenery2 = Object("scenery 2");
  std::vector<std::string> order;
  tweens.MoveXTo(scenery1, -10, 2.5f).SetEase(Ease::Linear).OnComplete([&] {
    order.push_back("first");
  });
  tweens.MoveXTo(scenery2, 10, 2.5f).SetEase(Ease::Linear).OnComplete([&] {
    order.push_back("second");
  });
  engine.RunFrames(1, kDelta);
  // One frame is 1/64 s of the 2.5 s, so x is -10 * 0.015625 / 2.5 = -0.0625 already in the frame
  // after the tween was made.
  EXPECT_FLOAT_EQ(scenery1.transform().Position().x, -10.0f * static_cast<float>(kDelta) / 2.5f);
  // Brings the total to 159 frames, one short of the end, to show that neither callback comes
  // early.
  engine.RunFrames(158, kDelta);
  EXPECT_TRUE(order.empty());
  engine.RunFrames(1, kDelta);  // 160 frames of 1/64 s: 2.5 s
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));  // in the order they were made
}

// --- targets ---------------------------------------------------------------------

TEST_F(TweenTest, ADestroyedTargetEndsItsTweensQuietly) {
  auto& weapon = Object("weapon");
  auto& enemy = Object("enemy");
  auto sprite = enemy.AddComponent<fx::Sprite>();
  // A third object whose component alone gets destroyed, so this tween ends while the object that
  // held its target lives on.
  auto spriteOnly = Object("sprite holder").AddComponent<fx::Sprite>();
  int callbacks = 0;
  Tween move = tweens.FollowPath(weapon, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 1.0f)
                   .OnUpdate([&] { ++callbacks; });
  move.OnComplete([&] { ++callbacks; });
  Tween fade = tweens.ColorTo(*sprite, Color::Clear(), 1.0f).OnComplete([&] { ++callbacks; });
  Tween fadeComponent =
      tweens.FadeTo(*spriteOnly, 0.0f, 1.0f).OnComplete([&] { ++callbacks; });
  Run(0.25);
  callbacks = 0;
  engine.Destroy(weapon);
  engine.Destroy(enemy);
  engine.Destroy(spriteOnly);  // only the component: the tween on it ends too
  engine.RunFrames(1, kDelta);   // destroyed at the end of this frame
  // The frame that destroys the targets may still step the tweens first and count an update, so
  // the count is cleared once more before the real check.
  callbacks = 0;
  EXPECT_FALSE(move.IsAlive());
  EXPECT_FALSE(fade.IsAlive());
  EXPECT_FALSE(fadeComponent.IsAlive());
  // Even a kill that asks for completion must stay silent here, since the callback could reach
  // into the destroyed target.
  move.Kill(true);
  fade.Kill(true);
  Run(2.0);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(tweens.Count(), 0u);
}

TEST_F(TweenTest, AHiddenTargetKeepsItsTween) {
  auto& weapon = Object("weapon");
  bool back = false;
  tweens.MoveXTo(weapon, 2, 0.5f).OnComplete([&] { back = true; });
  Run(0.25);
  weapon.SetActive(false);  // a weapon that hit keeps flying, hidden, back to its pool
  Run(0.25);
  EXPECT_TRUE(back);
  EXPECT_FLOAT_EQ(weapon.transform().Position().x, 2.0f);
}

TEST_F(TweenTest, AValueTweenWithAnOwnerEndsWithIt) {
  auto& ui = Object("ui");
  auto owner = ui.AddComponent<fx::Image>();
  int32_t shown = 0;
  // The tween does not write into its owner at all; the component is passed so that the tween's
  // life is bound to it. The getter returns 0, so the count starts there.
  Tween countUp = tweens.IntTo(*owner, [] { return 0; }, [&](int32_t v) { shown = v; }, 50, 0.5f);
  Run(0.25);
  engine.Destroy(ui);
  engine.RunFrames(1, kDelta);  // destroyed at the end of this frame
  // Read after the frame that destroys the owner, because that frame may still step the tween
  // once.
  const int32_t atDestroy = shown;
  Run(0.5);
  EXPECT_EQ(shown, atDestroy);
  EXPECT_FALSE(countUp.IsAlive());
}

// --- tweens started by a component ------------------------------------------------

// A score label and the counter that counts it up, written as game code would:
// the setter writes straight into the label.
class Label : public engine::Component {
 public:
  std::string text;
};

// Shows a tween bound to two lifetimes: it targets the label and is started through the counter.
// Its callbacks keep plain pointers to both, so it has to stop as soon as either one is destroyed.
class ScoreCounter : public engine::Component {
 public:
  engine::Ref<Label> label;
  int shown = 0;
  int completions = 0;
  // Needs the label to be set beforehand, as the reference is followed at once. The tween starts
  // from the number now shown, so a second call would continue from there instead of from 0.
  void CountTo(int score) {
    Label* l = label.Get();
    Tweens(*this)
        .IntTo(*l, [this] { return shown; },
               [this, l](int32_t v) {
                 shown = v;
                 l->text = std::to_string(v);
               },
               score, 0.5f)
        .SetEase(Ease::Linear)
        .OnComplete([this] { ++completions; });
  }
};

TEST_F(TweenTest, ACountUpDiesWithItsLabelAndWithItsCounter) {
  // Under the sanitizers, a tween that outlived either would write into freed memory.
  struct Case {
    const char* name;
    bool destroyLabel;
    bool destroyCounter;
    int completions;
  };
  for (const Case& c : {Case{"both live", false, false, 1}, Case{"label destroyed", true, false, 0},
                        Case{"counter destroyed", false, true, 0}}) {
    SCOPED_TRACE(c.name);
    auto& hud = Object("hud");
    auto counter = hud.AddComponent<ScoreCounter>();
    counter->label = Object("score").AddComponent<Label>();
    counter->CountTo(500);
    Run(0.25);
    // Destroys the label component and leaves its object, while the next case destroys the
    // counter's whole object; either way must end the tween.
    if (c.destroyLabel) engine.Destroy(counter->label);
    if (c.destroyCounter) engine.Destroy(hud);
    engine.RunFrames(1, kDelta);  // destroyed at the end of this frame
    // The reference tests false once the counter is destroyed, so it is checked before it is read.
    // With both live, the count is about half way to 500 here.
    const int midway = counter ? counter->shown : 0;
    Run(0.5);
    if (counter) {
      EXPECT_EQ(counter->completions, c.completions);
      // With the label gone the count must stay at its midway value, although the counter itself
      // is still there to be written to.
      EXPECT_EQ(counter->shown, c.destroyLabel ? midway : 500);
    }
    EXPECT_EQ(tweens.Count(), 0u);
  }
}

// Adds nothing of its own; it serves as an owner for tweens in the tests below.
class Mover : public engine::Component {};

TEST_F(TweenTest, AComponentsTweensMoveItsOwnObjectUnlessGivenATarget) {
  auto& o = Object("mover");
  auto mover = o.AddComponent<Mover>();
  auto& other = Object("other");
  // Without a target the mover's own object is moved, while the next line names another object and
  // still leaves the mover as the owner.
  Tweens(*mover).MoveXTo(4.0f, 0.5f).SetEase(Ease::Linear);
  Tweens(*mover).ScaleTo(other, 2.0f, 0.5f).SetEase(Ease::Linear);
  Run(0.25);
  EXPECT_FLOAT_EQ(o.transform().Position().x, 2.0f);
  EXPECT_FLOAT_EQ(other.transform().LocalScale().x, 1.5f);
  // The other object's tween belongs to the mover too.
  engine.Destroy(*mover);
  // Objects are destroyed after the tweens have stepped, so both tweens still move for this one
  // frame.
  engine.RunFrames(1, kDelta);  // destroyed at the end of this frame
  Run(0.25);
  // The scale grows by 1 in 0.5 s, or 2 per second, and x by 4 in 0.5 s, or 8 per second. Both
  // stop one frame after the half-way values and ignore the next 0.25 s.
  EXPECT_FLOAT_EQ(other.transform().LocalScale().x, 1.5f + 2.0f * kDelta);
  EXPECT_FLOAT_EQ(o.transform().Position().x, 2.0f + 8.0f * kDelta);
}

TEST_F(TweenTest, AComponentsTweenExceptionNamesTheComponentAndItsObject) {
  // Made before the tween runs, so that the error logged from its callback is collected.
  engine::LogCapture capture;
  auto mover = Object("spinner").AddComponent<Mover>();
  auto& wheel = Object("wheel");
  Tweens(*mover).ScaleTo(wheel, 2.0f, 0.25f).OnComplete([] { throw std::runtime_error("no spin"); });
  Run(0.25);
  // The tween belongs to a component of one object and scales another, so the message has to name
  // both for the faulty code to be found.
  ASSERT_EQ(capture.Count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(capture.Contains("Mover on 'spinner'"));
  EXPECT_TRUE(capture.Contains("object 'wheel'"));
  EXPECT_TRUE(capture.Contains("no spin"));
}

// Starts a one-second wait and a one-second tween together from OnFrame, and
// notes the frame each ends in.
class ClockPair : public engine::Component {
 public:
  // A startFrame of 0 also means that nothing has begun yet, so OnFrame relies on the frame count
  // not being 0 when it first runs.
  uint64_t startFrame = 0, waitEnded = 0, tweenEnded = 0;
  float value = 0.0f;
  void OnFrame() override {
    // OnFrame runs again in later frames; without this guard a new wait and tween would start each
    // time.
    if (startFrame != 0) return;
    startFrame = engine::Time::FrameCount();
    StartRoutine(Wait());
    Tweens(*this)
        .FloatTo(*this, [this] { return value; }, [this](float v) { value = v; }, 1.0f, 1.0f)
        .OnComplete([this] { tweenEnded = engine::Time::FrameCount(); });
  }
  engine::Routine Wait() {
    co_await engine::WaitSeconds(1.0f);
    waitEnded = engine::Time::FrameCount();
  }
};

// Most of these frame lengths, such as 1/60 s, are not exact in binary, so their sum may fall just
// short of 1 s. The wait and the tween must treat that the same way, or one would end a frame
// late.
TEST_F(TweenTest, ATweenAndAWaitOfOneLengthBegunTogetherEndInTheSameFrame) {
  for (const int fps : {64, 60, 50, 30, 25}) {
    SCOPED_TRACE(fps);
    engine::Engine e;
    auto pair = e.CreateObject("pair").AddComponent<ClockPair>();
    // Two seconds of frames, which leaves room for a pair that ends late to show up as a wrong
    // frame number.
    e.RunFrames(2 * fps, 1.0 / fps);
    EXPECT_EQ(pair->waitEnded, pair->startFrame + static_cast<uint64_t>(fps));
    EXPECT_EQ(pair->tweenEnded, pair->waitEnded);
    EXPECT_FLOAT_EQ(pair->value, 1.0f);
  }
}

// --- sequences --------------------------------------------------------------------

TEST_F(TweenTest, SequenceRunsItsTweensInOrderEachWithItsCallback) {
  auto picture = Object("weapon picture").AddComponent<fx::Image>();
  picture->SetFillAmount(0.5f);
  std::vector<std::string> log;
  float carried = 0.5f;
  engine::Sequence fill = tweens.NewSequence();
  for (int i = 0; i < 3; ++i) {
    // The loop index is captured by value, since the callback runs after the loop has ended; the
    // rest is captured by reference and must outlive the sequence.
    fill.Append(tweens.FillTo(*picture, 1.0f, 0.125f).SetEase(Ease::Linear).OnComplete([&, i] {
      log.push_back("throw " + std::to_string(i) + " at " + std::to_string(engine.time().Time()));
      // Empties the picture in the completion, and the next tween must see this: it fills from 0
      // because it reads its start value when its turn comes, not when it was appended.
      picture->SetFillAmount(0.0f);
      carried = 0.0f;
    }));
  }
  fill.Append(tweens.FillTo(*picture, 0.25f, 0.125f).SetEase(Ease::Linear).OnComplete([&] {
    log.push_back("rest at " + std::to_string(engine.time().Time()));
    carried = picture->FillAmount();
  }));
  bool ended = false;
  fill.OnComplete([&] { ended = true; });
  EXPECT_FLOAT_EQ(fill.Duration(), 0.5f);

  Run(0.0625);
  EXPECT_FLOAT_EQ(picture->FillAmount(), 0.75f);  // the first reads its start when it starts
  Run(0.0625 + 0.0625);
  // At 0.1875 s the second tween is half way through its 0.125 s. Had it read its start when it
  // was made, it would show 0.75 here.
  EXPECT_FLOAT_EQ(picture->FillAmount(), 0.5f);  // the second starts from the 0 set by the first
  Run(0.3125);
  EXPECT_EQ(log, (std::vector<std::string>{"throw 0 at " + std::to_string(0.125),
                                           "throw 1 at " + std::to_string(0.25),
                                           "throw 2 at " + std::to_string(0.375),
                                           "rest at " + std::to_string(0.5)}));
  EXPECT_TRUE(ended);
  EXPECT_FLOAT_EQ(carried, 0.25f);
  EXPECT_FALSE(fill.IsAlive());
  EXPECT_EQ(tweens.Count(), 0u);
}

TEST_F(TweenTest, SequenceCrossingSeveralTweensInOneFrameKeepsTimeOrder) {
  auto picture = Object("weapon picture").AddComponent<fx::Image>();
  std::vector<float> startsSeen;
  engine::Sequence fill = tweens.NewSequence();
  for (int i = 0; i < 5; ++i)
    fill.Append(tweens.FillTo(*picture, 1.0f, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
      startsSeen.push_back(picture->FillAmount());
      picture->SetFillAmount(0.0f);
    }));
  // One long frame of 0.45 s crosses four tweens of 0.1 s and half of the fifth. Each completion
  // must run before the next tween starts, or the reset to 0 would come too late.
  engine.RunFrames(1, 0.45);
  // The callback records the fill before clearing it, so four values of 1 show that each crossed
  // tween was brought to its end.
  EXPECT_EQ(startsSeen, (std::vector<float>{1, 1, 1, 1}));
  EXPECT_NEAR(picture->FillAmount(), 0.5f, 1e-5f);
  engine.RunFrames(1, 0.1);
  EXPECT_EQ(startsSeen.size(), 5u);
}

TEST_F(TweenTest, SequenceKilledWithCompletionFinishesEveryTweenInOrder) {
  auto& cards = Object("cards");
  std::vector<std::string> log;
  engine::Sequence close = tweens.NewSequence();
  close.Append(tweens.ScaleTo(cards, 1.1f, 0.25f).OnComplete([&] { log.push_back("up"); }))
      .Append(tweens.ScaleTo(cards, 0.0f, 0.35f).OnComplete([&] { log.push_back("down"); }));
  close.OnComplete([&] { log.push_back("closed"); });
  Run(0.125);
  // The kill falls half way through the first tween. The second has not started, yet it too must
  // reach its end and call back before the sequence completes.
  close.Kill(true);
  EXPECT_EQ(log, (std::vector<std::string>{"up", "down", "closed"}));
  EXPECT_FLOAT_EQ(cards.transform().LocalScale().x, 0.0f);
  Run(1.0);
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(TweenTest, SequenceRestartLoopsReplayFromTheStart) {
  auto& o = Object();
  int ups = 0;
  engine::Sequence pulse = tweens.NewSequence();
  pulse.Append(tweens.ScaleTo(o, 2.0f, 0.25f).SetEase(Ease::Linear).OnComplete([&] { ++ups; }))
      .Append(tweens.ScaleTo(o, 3.0f, 0.25f).SetEase(Ease::Linear));
  // Given without a type, the loops play forward again: the second pass begins with the first
  // tween at its original start of 1, not at the 3 where the first pass ended.
  pulse.SetLoops(2);
  // 0.625 s is one pass of 0.5 s plus half of the first tween, so the scale is half way from 1 to
  // 2.
  Run(0.625);  // a quarter into the second loop: back on the first tween, from 1
  EXPECT_FLOAT_EQ(o.transform().LocalScale().x, 1.5f);
  EXPECT_EQ(ups, 1);
  Run(0.375);
  EXPECT_EQ(ups, 2);
  EXPECT_FLOAT_EQ(o.transform().LocalScale().x, 3.0f);
}

TEST_F(TweenTest, SequenceYoyoPlaysItsTweensBackOnTheWayBack) {
  auto& o = Object();
  std::vector<std::string> log;
  engine::Sequence pulse = tweens.NewSequence();
  pulse.Append(tweens.ScaleTo(o, 2.0f, 0.25f).SetEase(Ease::Linear).OnComplete([&] { log.push_back("a"); }))
      .Append(tweens.ScaleTo(o, 3.0f, 0.25f).SetEase(Ease::Linear).OnComplete([&] { log.push_back("b"); }));
  pulse.SetLoops(2, LoopType::Yoyo).OnComplete([&] { log.push_back("done"); });
  // The way out takes 0.5 s, so this is 0.125 s into the way back: half of the second tween played
  // in reverse, from 3 down to 2.5.
  Run(0.625);
  EXPECT_FLOAT_EQ(o.transform().LocalScale().x, 2.5f);  // on the way back through the second
  Run(0.25);
  EXPECT_FLOAT_EQ(o.transform().LocalScale().x, 1.5f);  // and through the first
  Run(0.125);
  EXPECT_FLOAT_EQ(o.transform().LocalScale().x, 1.0f);
  // The tweens' completions fire on the way out and are not repeated on the way back; the
  // sequence's own completion follows once at the very end.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "done"}));

  // Killed with completion on its way out, a two-loop yoyo jumps back to the start.
  auto& p = Object();
  engine::Sequence again = tweens.NewSequence();
  again.Append(tweens.ScaleTo(p, 2.0f, 0.25f)).SetLoops(2, LoopType::Yoyo);
  Run(0.125);
  again.Kill(true);
  EXPECT_FLOAT_EQ(p.transform().LocalScale().x, 1.0f);
}

TEST_F(TweenTest, SequenceStepsJoinWaitAndCallBack) {
  auto& a = Object("a");
  auto& b = Object("b");
  std::vector<std::string> log;
  engine::Sequence s = tweens.NewSequence();
  s.Append(tweens.MoveXTo(a, 1, 0.25f).SetEase(Ease::Linear))
      .Join(tweens.ScaleTo(b, 2.0f, 0.5f).SetEase(Ease::Linear))  // alongside the move
      .AppendDelay(0.25f)  // after the longer of the two
      .AppendCallback([&] { log.push_back("fired at " + std::to_string(engine.time().Time())); })
      .Append(tweens.MoveXTo(a, 0, 0.25f).SetEase(Ease::Linear))
      .OnComplete([&] { log.push_back("done"); });
  // The joined pair lasts as long as its longer part, so the total is 0.5 + 0.25 + 0.25 = 1 s.
  EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
  Run(0.25);
  EXPECT_FLOAT_EQ(a.transform().Position().x, 1.0f);
  EXPECT_FLOAT_EQ(b.transform().LocalScale().x, 1.5f);
  Run(0.25);
  EXPECT_FLOAT_EQ(b.transform().LocalScale().x, 2.0f);
  // Stops one frame before 0.75 s, where the callback is due, to show that it does not come early.
  Run(0.25 - kDelta);
  EXPECT_TRUE(log.empty()) << "the delay holds the callback";
  Run(kDelta);
  // The standard conversion to text prints six decimals, and 0.75 s is an exact sum of these
  // frames, so the text can be compared as a whole.
  EXPECT_EQ(log, (std::vector<std::string>{"fired at 0.750000"}));
  Run(0.25);
  EXPECT_FLOAT_EQ(a.transform().Position().x, 0.0f);
  EXPECT_EQ(log.back(), "done");
  EXPECT_FALSE(s.IsAlive());
}

TEST_F(TweenTest, SequenceStepsDieWithTheOwnerOfTheSequence) {
  auto mover = Object("mover").AddComponent<Mover>();
  int fired = 0;
  // This sequence has no tween and so no target. The component that made it is the one thing that
  // can end it early.
  Tweens(*mover).NewSequence().AppendDelay(0.5f).AppendCallback([&] { ++fired; });
  Run(0.25);
  engine.Destroy(*mover);
  Run(0.5);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(tweens.Count(), 0u);
}

TEST_F(TweenTest, SequenceDiesQuietlyWithATargetOfItsTweens) {
  auto& gear = Object("weapon gear");
  auto picture = gear.AddComponent<fx::Image>();
  int callbacks = 0;
  engine::Sequence fill = tweens.NewSequence();
  for (int i = 0; i < 3; ++i)
    fill.Append(tweens.FillTo(*picture, 1.0f, 0.125f).OnComplete([&] { ++callbacks; }));
  fill.OnComplete([&] { ++callbacks; });
  // 12 frames: the first tween ended at 0.125 s and the second is half way, so one completion is
  // expected before the target goes.
  Run(0.1875);
  EXPECT_EQ(callbacks, 1);
  engine.Destroy(gear);
  Run(1.0);
  // Neither the remaining tweens nor the sequence itself may report completion once the target is
  // gone.
  EXPECT_EQ(callbacks, 1);
  EXPECT_FALSE(fill.IsAlive());
  EXPECT_EQ(tweens.Count(), 0u);
}

// --- path -----------------------------------------------------------------------

TEST_F(TweenTest, PathPassesThroughItsThreePoints) {
  struct Case {
    const char* name;
    std::vector<Vector3> points;
    float middleTolerance;
  };
  const Case cases[] = {
      {"even arc", {{0, 0, 0}, {1, 1.5f, 0.5f}, {2, 0, 1}}, 0.01f},
      // The middle point is reached near the middle of the time when the two
      // halves are about as long.
      {"uneven arc in 3D", {{-1, 0.5f, 0}, {1.2f, 2.0f, 0.3f}, {3, 0.2f, -0.5f}}, 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& weapon = Object("weapon");
    // Puts the object on the first point before the flight, so that path and object agree from the
    // start.
    weapon.transform().SetPosition(c.points[0]);
    std::vector<Vector3> seen;
    tweens.FollowPath(weapon, c.points, 1.0f, 10).SetEase(Ease::Linear).OnUpdate([&] {
      seen.push_back(weapon.transform().Position());
    });
    Run(1.0);
    // One update per frame over 1 s. Entry i is the position after i + 1 frames, which makes
    // seen[31] the middle of the time.
    ASSERT_EQ(seen.size(), 64u);
    EXPECT_LT(glm::length(seen[0] - c.points[0]), 0.1f);  // one frame in
    EXPECT_LT(glm::length(seen[31] - c.points[1]), c.middleTolerance);
    // Compared exactly, because whatever follows the flight may rely on the object standing on the
    // last point.
    EXPECT_EQ(seen.back(), c.points[2]);
  }
}

// Evaluate takes a fraction of the path's length, while EvaluateSpline takes a point number, so
// that 2.0 is the third point.
TEST(CatmullRomPathTest, EvenSpeedAndExactPoints) {
  const engine::CatmullRomPath path({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, 10);
  EXPECT_EQ(path.Evaluate(0.0f), Vector3(0, 0, 0));
  EXPECT_EQ(path.Evaluate(1.0f), Vector3(3, 1, 0));
  for (int i = 0; i <= 3; ++i)
    EXPECT_LT(glm::length(path.EvaluateSpline(static_cast<float>(i)) - path.Points()[i]), 1e-5f);
  // Equal steps of the fraction cover about equal lengths.
  float shortest = 1e9f;
  // Both extremes start beyond any real step length, so the first step sets them.
  float longest = 0.0f;
  for (int i = 0; i < 20; ++i) {
    const float step = glm::length(path.Evaluate((i + 1) / 20.0f) - path.Evaluate(i / 20.0f));
    shortest = std::min(shortest, step);
    longest = std::max(longest, step);
  }
  // Evaluating by the spline's own parameter would speed up and slow down between points; here the
  // longest of the twenty steps may exceed the shortest by less than a tenth.
  EXPECT_LT(longest / shortest, 1.1f);
  // One point stays put; two make a straight line at an even speed.
  EXPECT_EQ(engine::CatmullRomPath({{1, 2, 3}}, 10).Evaluate(0.5f), Vector3(1, 2, 3));
  EXPECT_LT(glm::length(engine::CatmullRomPath({{0, 0, 0}, {4, 0, 0}}, 10).Evaluate(0.25f) -
                        Vector3(1, 0, 0)),
            1e-4f);
}

TEST_F(TweenTest, AThrowAtItsOwnPositionEndsAtOnce) {
  // A target standing where the weapon starts: no distance, no flight time.
  auto& weapon = Object("weapon");
  weapon.transform().SetPosition({1, 2, 3});
  bool back = false;
  // Both the duration and the length of the path are 0. Dividing by either would give a position
  // that is not a number, which the last check would catch, since such a value equals nothing.
  tweens.FollowPath(weapon, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 0.0f).OnComplete([&] { back = true; });
  engine.RunFrames(1, kDelta);
  EXPECT_TRUE(back);
  EXPECT_EQ(weapon.transform().Position(), Vector3(1, 2, 3));
}

TEST_F(TweenTest, KillAllEndsEveryTweenInTheOrderMade) {
  std::vector<int> order;
  for (int i = 0; i < 3; ++i)
    tweens.ScaleTo(Object(), 2.0f, 1.0f).OnComplete([&order, i] { order.push_back(i); });
  // Completes tweens that have not run a single frame, in the order they were made. The later call
  // without the argument drops its tween silently, so 9 is not recorded.
  tweens.KillAll(true);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  tweens.ScaleTo(Object(), 2.0f, 1.0f).OnComplete([&] { order.push_back(9); });
  tweens.KillAll();
  Run(2.0);
  EXPECT_EQ(order.size(), 3u);
  EXPECT_EQ(tweens.Count(), 0u);
}

// --- callbacks that make and kill tweens ------------------------------------------

TEST_F(TweenTest, CallbacksMayMakeAndKillTweens) {
  auto& gear = Object("gear");
  auto& other = Object("other");
  std::vector<std::string> log;
  // Declared ahead of the callbacks that capture them by reference, as those callbacks kill one
  // and assign the other.
  Tween later;
  Tween chained;
  // The merge pulse: up, and from the completion back down.
  tweens.ScaleTo(gear, 1.2f, 0.25f).OnComplete([&] {
    log.push_back("up");
    later.Kill();  // made after this one: must not run this frame or ever
    chained = tweens.ScaleTo(gear, 1.0f, 0.25f).OnComplete([&] { log.push_back("down"); });
  });
  later = tweens.MoveXTo(other, 5, 0.25f).OnComplete([&] { log.push_back("later"); });
  Tween self;
  // The handle must already be assigned when the update runs, since the callback kills through it.
  // That is so because the first update comes with a frame, not when the tween is made.
  self = tweens.FloatTo(other, [] { return 0.0f; }, [](float) {}, 1.0f, 1.0f).OnUpdate([&] {
    self.Kill(true);  // kills itself with completion from its own update
  });
  self.OnComplete([&] { log.push_back("self"); });
  Run(0.25);
  // The first frame ends the self-killing tween, long before the pulse reaches its top in frame
  // 16.
  EXPECT_EQ(log, (std::vector<std::string>{"self", "up"}));
  EXPECT_FLOAT_EQ(gear.transform().LocalScale().x, 1.2f);  // the pulse back starts next frame
  // Due to end in the same frame as the pulse but made after it, so the pulse's completion kills
  // it before its last step and it stays just short of 5.
  EXPECT_NE(other.transform().Position().x, 5.0f);
  Run(0.25 - kDelta);  // one frame short of the way back: out-quad at 15/16
  // The chained tween has run 15 of its 16 frames, and out-quad gives 1 - (1/16)^2 = 0.99609375 of
  // the way from 1.2 to 1.
  EXPECT_FLOAT_EQ(gear.transform().LocalScale().x, 1.2f - 0.2f * 0.99609375f);
  Run(kDelta);
  EXPECT_EQ(log, (std::vector<std::string>{"self", "up", "down"}));
  EXPECT_FLOAT_EQ(gear.transform().LocalScale().x, 1.0f);
}

TEST_F(TweenTest, KillingWithCompletionFromACallbackRunsThatCallbackOnce) {
  auto bar = Object("bar").AddComponent<fx::Image>();
  int healthBarDone = 0;
  Tween healthBar;
  // A new health change kills the running bar tween with completion, then starts another.
  auto hit = [&](float to) {
    // The old tween is completed before the new one is made, so the new one starts from the old
    // target and not from wherever the bar happened to be.
    if (healthBar) healthBar.Kill(true);
    healthBar = tweens.FillTo(*bar, to, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
      ++healthBarDone;
    });
  };
  hit(0.5f);
  Run(0.25);
  // A tween of no length ends in the next frame, which makes the second hit arrive from a callback
  // while the manager is stepping its tweens.
  tweens.FloatTo(*bar, [] { return 0.0f; }, [](float) {}, 1.0f, 0.0f).OnComplete([&] { hit(0.25f); });
  engine.RunFrames(1, kDelta);
  // The first bar tween was half done when the hit completed it. Its completion must count once,
  // and the new tween must leave the bar at 0.5 until the next frame.
  EXPECT_EQ(healthBarDone, 1);
  EXPECT_FLOAT_EQ(bar->FillAmount(), 0.5f);
  Run(0.5);
  EXPECT_EQ(healthBarDone, 2);
  EXPECT_FLOAT_EQ(bar->FillAmount(), 0.25f);
}

TEST_F(TweenTest, AnExceptionInACallbackIsLoggedAndEndsOnlyThatTween) {
  engine::LogCapture capture;
  auto& a = Object("a");
  auto& b = Object("b");
  // Throws at its first update. The run lasts 32 frames, so the single logged error shows that the
  // tween was ended and not tried again.
  Tween broken = tweens.MoveXTo(a, 1, 0.5f).OnUpdate([] { throw std::runtime_error("bad update"); });
  Tween fine = tweens.MoveXTo(b, 1, 0.5f);
  Run(0.5);
  EXPECT_TRUE(capture.Contains("bad update"));
  EXPECT_EQ(capture.Count(engine::LogLevel::Error), 1u);
  EXPECT_FALSE(broken.IsAlive());
  EXPECT_FLOAT_EQ(b.transform().Position().x, 1.0f);
}

TEST_F(TweenTest, HandlesReadEmptyUntilSetAndAfterReset) {
  Tween none;
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_FALSE(none.IsAlive());
  none.Kill(true);  // harmless
  Tween t = tweens.ScaleTo(Object(), 2.0f, 1.0f);
  EXPECT_FALSE(t.IsEmpty());
  EXPECT_TRUE(t);
  Tween copy = t;
  // Reset lets go of the handle without touching the tween, which the copy still finds alive; Kill
  // ends the tween as well.
  t.Reset();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(copy.IsAlive());
  // Kept from before the kill, since the handle that is killed through is emptied and could not
  // show what a stale one does.
  const Tween stale = copy;
  copy.Kill();
  EXPECT_TRUE(copy.IsEmpty());
  // Gives the manager a frame to clear out the ended tween before the next one is made.
  Run(kDelta);
  // The slot is reused by the next tween; the old handle stays dead.
  Tween next = tweens.ScaleTo(Object(), 2.0f, 1.0f);
  EXPECT_FALSE(stale.IsAlive());
  EXPECT_TRUE(next.IsAlive());
  EXPECT_FALSE(stale == next);
}

TEST(TweenEngineTest, HandlesOutliveTheirEngineSafely) {
  Tween kept;
  {
    engine::Engine engine;
    auto& o = engine.CreateObject("o");
    // The tween is still running when the engine is destroyed, and teardown must not count as
    // completion.
    kept = engine::TweenManager::Of(engine).ScaleTo(o, 2.0f, 1.0f).OnComplete([] { FAIL() << "no callback at teardown"; });
    engine.RunFrames(2, kDelta);
  }
  EXPECT_FALSE(kept.IsAlive());
  // The engine and its manager are gone by now, so a handle has to notice that by itself before it
  // follows anything into them.
  kept.Kill(true);
}

}  // namespace
