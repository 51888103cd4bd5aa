#pragma once
// Keeps the started routines, what each waits for, and resumes them in the
// frame's routine step and end-of-frame step. Steady waiting allocates nothing:
// the wait queues keep their capacity from frame to frame.

#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/routine.hpp"
#include "engine/time.hpp"

namespace engine {

class Component;

enum class RoutineKind : uint8_t {
  Routine,      // ends when its owner is deactivated or destroyed
  DelayedCall,  // ends only when its owner is destroyed (or it is cancelled)
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const TimeState& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Starts `routine` for `owner` (may be null for engine-owned routines) and runs
  // its first step before returning.
  RoutineHandle Start(Component* owner, Routine routine, RoutineKind kind = RoutineKind::Routine);
  // Runs `call` after `seconds` of scaled time, unless the owner is destroyed first.
  RoutineHandle CallAfter(Component* owner, float seconds, std::function<void()> call);

  void Stop(const RoutineHandle& handle);
  bool IsRunning(const RoutineHandle& handle) const;
  void StopOwned(Component* owner, bool includeDelayedCalls);
  void StopOwnedOfKind(Component* owner, RoutineKind kind);
  void StopAll();

  // Frame steps.
  void RunDue();
  void RunEndOfFrame();

  size_t RunningCount() const { return running_; }

  // Entry points of the awaitables.
  void WaitScaled(uint32_t slot, std::coroutine_handle<> h, float seconds);
  void WaitUnscaled(uint32_t slot, std::coroutine_handle<> h, float seconds);
  void WaitNextFrame(uint32_t slot, std::coroutine_handle<> h);
  void WaitEndOfFrame(uint32_t slot, std::coroutine_handle<> h);
  void SetCurrent(uint32_t slot, std::coroutine_handle<> h);

 private:
  struct Slot {
    Routine::Handle root;             // owns the frame
    std::coroutine_handle<> current;  // the innermost routine, resumed next
    Component* owner = nullptr;
    uint32_t generation = 1;
    uint32_t prevOwned = detail::kNoSlot;
    uint32_t nextOwned = detail::kNoSlot;
    RoutineKind kind = RoutineKind::Routine;
    bool inUse = false;
    bool resuming = false;
    bool stopRequested = false;
  };
  struct TimedEntry {
    double due;
    uint64_t seq;
    uint64_t frame;
    uint32_t slot;
    uint32_t generation;
  };
  struct FrameEntry {
    uint64_t frame;
    uint32_t slot;
    uint32_t generation;
  };

  uint32_t Allocate();
  void Resume(uint32_t slot, uint32_t generation);
  void Finish(uint32_t slot);
  void PushTimed(std::vector<TimedEntry>& heap, double due, uint32_t slot);
  void RunTimed(std::vector<TimedEntry>& heap, double now);

  const TimeState& time_;
  std::deque<Slot> slots_;
  std::vector<uint32_t> free_;
  std::vector<TimedEntry> scaled_;
  std::vector<TimedEntry> unscaled_;
  std::vector<FrameEntry> nextFrame_;
  std::vector<FrameEntry> nextFrameWork_;
  std::vector<FrameEntry> endOfFrame_;
  std::vector<FrameEntry> endOfFrameWork_;
  std::vector<TimedEntry> heldOver_;  // waits begun this frame, met while running due ones
  uint64_t seq_ = 0;
  size_t running_ = 0;
};

}  // namespace engine
