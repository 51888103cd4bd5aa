// Timed routines, waits and delayed calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core.hpp"

namespace {

// At this step a wait of 0.5 seconds takes 30 frames, the number several tests below expect.
constexpr double kDelta = 1.0 / 60.0;

// Each routine and callback adds a word to one shared log, so the tests can check both what ran
// and in which order.
class Host : public engine::Component {
 public:
  std::vector<std::string> log;
  // Steps awaits this same object twice. Each co_await starts a new wait of the full length.
  engine::WaitSeconds half{0.5f};
  engine::WaitUnscaledSeconds unscaledHalf{0.5f};

  engine::Routine Steps() {
    log.push_back("step1");
    co_await half;
    log.push_back("step2");
    co_await half;
    log.push_back("step3");
  }
  engine::Routine Unscaled() {
    co_await unscaledHalf;
    log.push_back("unscaled");
  }
  engine::Routine Scaled() {
    co_await half;
    log.push_back("scaled");
  }
  // The tag is taken by value because the routine outlives the call that made it; the copy lives
  // in the coroutine's own frame.
  engine::Routine Forever(std::string tag) {
    while (true) {
      co_await engine::NextFrame{};
      log.push_back(tag);
    }
  }
  engine::Routine Inner() {
    log.push_back("inner-start");
    co_await half;
    log.push_back("inner-end");
  }
  engine::Routine Outer() {
    log.push_back("outer-start");
    co_await Inner();
    log.push_back("outer-end");
  }
  engine::Routine Thrower() {
    // The wait puts the throw into a later engine step, outside the StartRoutine call.
    co_await engine::NextFrame{};
    throw std::runtime_error("routine broke");
  }
  engine::Routine CatchesNested() {
    try {
      co_await Thrower();
    } catch (const std::exception& e) {
      log.push_back(std::string("caught ") + e.what());
    }
  }
  engine::Routine AtEndOfFrame() {
    co_await engine::EndOfFrame{};
    log.push_back("end-of-frame");
  }
  void Noted() { log.push_back("delayed"); }
  void OnFrame() override { log.push_back("frame"); }
  void OnLateFrame() override { log.push_back("late"); }
};

class RoutineTest : public ::testing::Test {
 protected:
  // Must be declared before host_, since members are initialised in order and host_ is created
  // through the engine.
  engine::Engine engine_{1};
  Host& host_ = *engine_.CreateObject("host").AddComponent<Host>();

  // Steps the engine until the entry is in the log and returns the number of frames, or -1 if it
  // does not appear. The whole log is searched, so an entry left from earlier gives 1; clear the
  // log before waiting for the same word again.
  int FramesUntil(const std::string& entry, int maxFrames = 600) {
    for (int i = 1; i <= maxFrames; ++i) {
      engine_.Step(kDelta);
      for (const auto& e : host_.log)
        if (e == entry) return i;
    }
    return -1;
  }
};

TEST_F(RoutineTest, FirstStepRunsInsideTheStartCall) {
  auto handle = host_.StartRoutine(host_.Steps());
  EXPECT_EQ(host_.log, std::vector<std::string>{"step1"});
  EXPECT_TRUE(handle.IsRunning());
  EXPECT_EQ(FramesUntil("step2"), 30);
  // The second wait starts in the frame that ended the first, so the count is 30 again, 60 frames
  // in all.
  EXPECT_EQ(FramesUntil("step3"), 30);
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_EQ(engine_.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, TimeScaleZeroHoldsScaledWaitsOnly) {
  host_.StartRoutine(host_.Scaled());
  host_.StartRoutine(host_.Unscaled());
  engine_.time().SetTimeScale(0.0f);
  // 120 frames are two seconds of unscaled time, well past the half second, while the scaled clock
  // stands still.
  engine_.RunFrames(120);
  EXPECT_EQ(host_.log.end(), std::find(host_.log.begin(), host_.log.end(), "scaled"));
  EXPECT_NE(host_.log.end(), std::find(host_.log.begin(), host_.log.end(), "unscaled"));
  EXPECT_FLOAT_EQ(engine_.time().DeltaTime(), 0.0f);
  EXPECT_FLOAT_EQ(engine_.time().UnscaledDeltaTime(), static_cast<float>(kDelta));
  engine_.time().SetTimeScale(1.0f);
  // The full 30 frames are still to come, because no scaled time was counted during the pause.
  EXPECT_EQ(FramesUntil("scaled"), 30);
}

TEST_F(RoutineTest, DeactivatingTheOwnerEndsItsRoutinesButNotItsDelayedCalls) {
  auto routine = host_.StartRoutine(host_.Forever("tick"));
  auto delayed = host_.CallAfter(0.5f, [this] { host_.Noted(); });
  engine_.RunFrames(2);
  host_.sceneObject().SetActive(false);
  EXPECT_FALSE(routine.IsRunning());
  EXPECT_TRUE(delayed.IsRunning());
  host_.log.clear();
  // The call was due at frame 30 and 2 + 40 frames have run by the end. The log holds just
  // "delayed", so the inactive object got no OnFrame or OnLateFrame either.
  engine_.RunFrames(40);
  EXPECT_EQ(host_.log, std::vector<std::string>{"delayed"});
  // A routine cannot start on an inactive object.
  engine::LogCapture log;
  EXPECT_FALSE(host_.StartRoutine(host_.Forever("again")).IsRunning());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsRoutinesAndDelayedCalls) {
  auto routine = host_.StartRoutine(host_.Forever("tick"));
  auto delayed = host_.CallAfter(0.5f, [this] { host_.Noted(); });
  engine_.Destroy(host_.sceneObject());
  // The handles are checked after this step, by which time the destruction has taken effect.
  engine_.Step(kDelta);
  EXPECT_FALSE(routine.IsRunning());
  EXPECT_FALSE(delayed.IsRunning());
  EXPECT_EQ(engine_.routines().RunningCount(), 0u);
  // Runs past frame 30, when the delayed call would have fired and used host_, now a dangling
  // reference.
  engine_.RunFrames(60);  // nothing left that could touch the freed host
}

TEST_F(RoutineTest, StopByHandleAndFromInsideItsOwnStep) {
  auto a = host_.StartRoutine(host_.Forever("a"));
  auto b = host_.StartRoutine(host_.Forever("b"));
  engine_.Step(kDelta);
  host_.StopRoutine(a);
  host_.log.clear();
  engine_.RunFrames(2);
  EXPECT_EQ(std::count(host_.log.begin(), host_.log.end(), "a"), 0);
  EXPECT_EQ(std::count(host_.log.begin(), host_.log.end(), "b"), 2);
  b.Stop();
  EXPECT_FALSE(b.IsRunning());
  a.Stop();  // stopping twice is harmless
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheCallerGoesOn) {
  host_.StartRoutine(host_.Outer());
  // Starting the outer routine also runs the inner one up to its first wait, all inside the
  // StartRoutine call.
  EXPECT_EQ(host_.log, (std::vector<std::string>{"outer-start", "inner-start"}));
  EXPECT_EQ(FramesUntil("inner-end"), 30);
  auto it = std::find(host_.log.begin(), host_.log.end(), "inner-end");
  ASSERT_NE(it + 1, host_.log.end());
  EXPECT_EQ(*(it + 1), "outer-end");  // in the same step
}

// A nested routine's exception comes out of the caller's co_await and can be caught there. With no
// caller to catch it, the engine logs it and ends that routine, and RunFrames returns normally.
TEST_F(RoutineTest, NestedExceptionReachesTheCallerAndAnUncaughtOneIsLogged) {
  engine::LogCapture log;
  host_.StartRoutine(host_.CatchesNested());
  engine_.RunFrames(2);
  EXPECT_NE(std::find(host_.log.begin(), host_.log.end(), "caught routine broke"), host_.log.end());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);

  auto handle = host_.StartRoutine(host_.Thrower());
  engine_.RunFrames(2);
  EXPECT_FALSE(handle.IsRunning());
  ASSERT_EQ(log.Count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains("routine broke"));
  // The message names the component type and its object, so the failing routine can be found.
  EXPECT_TRUE(log.Contains("Host on 'host'"));
}

TEST_F(RoutineTest, WaitsResumeInFrameOrder) {
  engine_.Step(kDelta);  // host's first frame
  host_.log.clear();
  host_.StartRoutine(host_.AtEndOfFrame());
  host_.StartRoutine(host_.Forever("next-frame"));
  // Both routines reach their first wait before they log anything.
  EXPECT_TRUE(host_.log.empty());
  engine_.Step(kDelta);
  // Started outside a frame: the end-of-frame wait falls in the next frame,
  // after OnFrame, the routine step and OnLateFrame.
  EXPECT_EQ(host_.log, (std::vector<std::string>{"frame", "next-frame", "late", "end-of-frame"}));
}

TEST_F(RoutineTest, DelayedCallAfterScaledSeconds) {
  host_.CallAfter(0.1f, [this] { host_.Noted(); });
  // Six frames of 1/60 are 0.1 seconds, while 0.1f is slightly more than 0.1. The clock's small
  // tolerance keeps the call from slipping to frame 7.
  EXPECT_EQ(FramesUntil("delayed"), 6);
  host_.log.clear();
  host_.CallAfter(1.0f, [this] { host_.Noted(); });
  host_.CancelDelayedCalls();
  // 90 frames go past frame 60, when the cancelled call was due.
  engine_.RunFrames(90);
  EXPECT_EQ(std::count(host_.log.begin(), host_.log.end(), "delayed"), 0);
}

TEST_F(RoutineTest, ZeroSecondWaitInALoopResumesOncePerFrame) {
  struct Spinner : engine::Component {
    int steps = 0;
    engine::WaitSeconds zero{0.0f};
    engine::Routine Loop() {
      while (true) {
        ++steps;
        co_await zero;
      }
    }
  };
  auto s = engine_.CreateObject("s").AddComponent<Spinner>();
  s->StartRoutine(s->Loop());
  engine_.RunFrames(5);
  // One step runs inside StartRoutine and one in each of the 5 frames. If a zero wait resumed at
  // once, the loop would not leave the first frame.
  EXPECT_EQ(s->steps, 6);
}

TEST_F(RoutineTest, AZeroSecondWaitBegunThisFrameHoldsBackNoOtherDueWait) {
  // A throw at distance 0 waits zero seconds from OnFrame in the very frame
  // another wait falls due (within the clocks' slack, not exactly).
  struct Thrower : engine::Component {
    std::vector<std::string> log;
    // At 1/64 second per frame, frame 32 is exactly 0.5 seconds, so this wait ends 0.0000005
    // seconds later and lands in frame 32 through the tolerance alone.
    engine::WaitSeconds flight{0.5f + 5e-7f};
    uint64_t throwAt = 0;
    engine::Routine Fly() {
      co_await flight;
      log.push_back("landed " + std::to_string(engine::Time::FrameCount()));
    }
    engine::Routine ThrowInPlace() {
      co_await engine::WaitSeconds(0.0f);
      log.push_back("thrown " + std::to_string(engine::Time::FrameCount()));
    }
    void OnFrame() override {
      if (engine::Time::FrameCount() == throwAt) StartRoutine(ThrowInPlace());
    }
  };
  auto t = engine_.CreateObject("hero").AddComponent<Thrower>();
  t->throwAt = 32;
  t->StartRoutine(t->Fly());
  engine_.RunFrames(33, 1.0 / 64.0);
  // The zero wait begun in frame 32 is due at 0.5, ahead of the flight's 0.5000005, but may not
  // resume before frame 33. A scheduler that stopped at the first wait it cannot resume would hold
  // the flight back as well.
  EXPECT_EQ(t->log, (std::vector<std::string>{"landed 32", "thrown 33"}));
}

// A routine keeps copies of its parameters: a reference one is refused where
// the routine is declared, but the component of a member routine is allowed.
static_assert(engine::detail::RoutineParamsCopied<Host&, int, std::string, engine::Ref<Host>>::value);
// The first type is the object of a member routine. The parameters after it must not be
// references, since what they refer to may be gone when the routine resumes.
static_assert(!engine::detail::RoutineParamsCopied<Host&, const std::string&>::value);
static_assert(!engine::detail::RoutineParamsCopied<Host&, int&&>::value);
static_assert(!engine::detail::RoutineParamsCopied<const std::string&>::value, "a free routine's reference");

// A delayed call takes a callable; a member pointer of any class would compile
// against the wrong object.
template <typename Member>
concept DelaysMember = requires(Host& h, Member m) { h.CallAfter(1.0f, m); };
static_assert(!DelaysMember<void (Host::*)()>);
// Shows that the refusal above concerns the member pointer and not CallAfter in general.
static_assert(requires(Host& h) { h.CallAfter(1.0f, [] {}); });

// The due time must belong to each routine's wait, not to the shared object. A quarter second is
// 15 frames: none of the 100 is done after 14, and all are after one more.
TEST_F(RoutineTest, OneWaitObjectSharedByManyRoutines) {
  struct Many : engine::Component {
    int done = 0;
    engine::WaitSeconds wait{0.25f};
    engine::Routine Once() {
      co_await wait;
      ++done;
    }
  };
  auto m = engine_.CreateObject("m").AddComponent<Many>();
  for (int i = 0; i < 100; ++i) m->StartRoutine(m->Once());
  engine_.RunFrames(14);
  EXPECT_EQ(m->done, 0);
  engine_.RunFrames(1);
  EXPECT_EQ(m->done, 100);
}

}  // namespace
