// Frame-stage hooks: the subsystems' way into the frame.

#include <gtest/gtest.h>

#include "engine/core.hpp"

namespace {

struct Counts {
  engine::Engine engine{1};
  int outerRuns = 0;
  int addedRuns = 0;
};

// A subsystem made on first use inside a hook (the interface system inside a
// back end's drawing hook) adds hooks of its own while the stage runs. Each hook
// captures one reference, as subsystems do, so it lives inside the hook list.
TEST(StageHookTest, AHookMayAddHooksWhileItRunsAndTheyRunInTheSameStage) {
  constexpr int kAdded = 64;  // enough to make the hook list move to new storage
  Counts s;
  s.engine.AddStageHook(engine::FrameStage::Render, [&s] {
    if (s.outerRuns == 0)
      for (int i = 0; i < kAdded; ++i) s.engine.AddStageHook(engine::FrameStage::Render, [&s] { ++s.addedRuns; });
    ++s.outerRuns;  // reads this hook's capture after the list has grown
  });
  s.engine.Step(1.0 / 60.0);
  EXPECT_EQ(s.outerRuns, 1);
  EXPECT_EQ(s.addedRuns, kAdded);
  s.engine.Step(1.0 / 60.0);
  EXPECT_EQ(s.outerRuns, 2);
  EXPECT_EQ(s.addedRuns, 2 * kAdded);
}

}  // namespace
