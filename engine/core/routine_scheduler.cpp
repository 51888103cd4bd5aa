#include "engine/routine_scheduler.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <vector>

#include "engine/component.hpp"
#include "engine/log.hpp"
#include "engine/scene_object.hpp"

namespace engine {

// --- routine frames ---------------------------------------------------------------

namespace {

// Frames of up to kLargest bytes, in classes of kGrain; each class keeps the
// frames given back to it for the next routine of that size. Larger frames
// (a routine with big locals) go to the heap as they come.
class FramePool {
 public:
  static constexpr std::size_t kGrain = 64;
  static constexpr std::size_t kLargest = 2048;

  ~FramePool();

  void* Take(std::size_t size) {
    if (size > kLargest) return ::operator new(size);
    std::vector<void*>& frames = free_[ClassOf(size)];
    if (frames.empty()) return ::operator new(SizeOf(size));
    void* frame = frames.back();
    frames.pop_back();
    return frame;
  }
  void Give(void* frame, std::size_t size) noexcept {
    if (size > kLargest) {
      ::operator delete(frame);
      return;
    }
    std::vector<void*>& frames = free_[ClassOf(size)];
    try {
      frames.push_back(frame);
    } catch (...) {
      ::operator delete(frame);  // no room to keep it: give it back to the heap
    }
  }

 private:
  static std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }
  static std::size_t SizeOf(std::size_t size) { return ClassOf(size) * kGrain; }
  std::array<std::vector<void*>, kLargest / kGrain + 1> free_;
};

// Set once this thread's pool is gone (at thread exit), for frames ended later
// still: they go straight to the heap. Trivial, so it outlives the pool.
thread_local bool t_framePoolGone = false;

FramePool::~FramePool() {
  for (auto& frames : free_)
    for (void* frame : frames) ::operator delete(frame);
  t_framePoolGone = true;
}

FramePool& Frames() {
  thread_local FramePool pool;
  return pool;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  return t_framePoolGone ? ::operator new(size) : Frames().Take(size);
}
void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  if (t_framePoolGone) {
    ::operator delete(frame);
    return;
  }
  Frames().Give(frame, size);
}

namespace {
// Orders the wait heaps so that the earliest due (then the earliest queued) is on top.
template <typename E>
bool Later(const E& a, const E& b) {
  return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}

std::string DescribeOwner(const Component* owner) {
  return owner ? owner->Describe() : std::string("the engine");
}
}  // namespace

// --- awaitables ------------------------------------------------------------

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  auto& p = h.promise();
  if (p.continuation) {
    if (p.scheduler) p.scheduler->SetCurrent(p.slot, p.continuation);
    return p.continuation;
  }
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(
    std::coroutine_handle<promise_type> parent) noexcept {
  auto& cp = child.promise();
  auto& pp = parent.promise();
  cp.scheduler = pp.scheduler;
  cp.slot = pp.slot;
  cp.continuation = parent;
  if (pp.scheduler) pp.scheduler->SetCurrent(pp.slot, child);
  return child;
}

void WaitSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  h.promise().scheduler->WaitScaled(h.promise().slot, h, seconds_);
}

void WaitUnscaledSeconds::await_suspend(
    std::coroutine_handle<Routine::promise_type> h) const noexcept {
  h.promise().scheduler->WaitUnscaled(h.promise().slot, h, seconds_);
}

void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  h.promise().scheduler->WaitNextFrame(h.promise().slot, h);
}

void EndOfFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  h.promise().scheduler->WaitEndOfFrame(h.promise().slot, h);
}

bool RoutineHandle::IsRunning() const { return scheduler_ && scheduler_->IsRunning(*this); }

void RoutineHandle::Stop() {
  if (scheduler_) scheduler_->Stop(*this);
}

// --- scheduler --------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() { StopAll(); }

uint32_t RoutineScheduler::Allocate() {
  if (!free_.empty()) {
    const uint32_t i = free_.back();
    free_.pop_back();
    return i;
  }
  slots_.emplace_back();
  return static_cast<uint32_t>(slots_.size() - 1);
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine, RoutineKind kind) {
  if (!routine.Valid()) return {};
  if (owner && kind == RoutineKind::Routine && !owner->sceneObject().ActiveInHierarchy()) {
    Log::Error("Cannot start a routine on " + owner->Describe() + ": the object is inactive");
    return {};
  }
  if (owner && owner->destroyed_) return {};

  const uint32_t index = Allocate();
  Slot& s = slots_[index];
  s.root = routine.Release();
  s.current = s.root;
  s.owner = owner;
  s.kind = kind;
  s.inUse = true;
  s.resuming = false;
  s.stopRequested = false;
  s.prevOwned = detail::kNoSlot;
  s.nextOwned = detail::kNoSlot;
  s.root.promise().scheduler = this;
  s.root.promise().slot = index;
  if (owner) {
    s.nextOwned = owner->firstRoutine_;
    if (s.nextOwned != detail::kNoSlot) slots_[s.nextOwned].prevOwned = index;
    owner->firstRoutine_ = index;
  }
  ++running_;
  const uint32_t generation = s.generation;
  Resume(index, generation);
  return RoutineHandle(this, index, generation);
}

namespace {
Routine RunAfter(WaitSeconds wait, std::function<void()> call) {
  co_await wait;
  call();
}
}  // namespace

RoutineHandle RoutineScheduler::CallAfter(Component* owner, float seconds,
                                          std::function<void()> call) {
  return Start(owner, RunAfter(WaitSeconds(seconds), std::move(call)), RoutineKind::DelayedCall);
}

bool RoutineScheduler::IsRunning(const RoutineHandle& handle) const {
  if (handle.Slot() >= slots_.size()) return false;
  const Slot& s = slots_[handle.Slot()];
  return s.inUse && s.generation == handle.Generation() && !s.stopRequested;
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  if (!IsRunning(handle)) return;
  Slot& s = slots_[handle.Slot()];
  // A routine cannot be torn down while its own step is on the stack; it ends
  // as soon as that step reaches its next wait.
  if (s.resuming) {
    s.stopRequested = true;
    return;
  }
  Finish(handle.Slot());
}

void RoutineScheduler::StopOwnedOfKind(Component* owner, RoutineKind kind) {
  uint32_t i = owner->firstRoutine_;
  while (i != detail::kNoSlot) {
    const uint32_t next = slots_[i].nextOwned;
    if (slots_[i].kind == kind) Stop(RoutineHandle(this, i, slots_[i].generation));
    i = next;
  }
}

void RoutineScheduler::StopOwned(Component* owner, bool includeDelayedCalls) {
  StopOwnedOfKind(owner, RoutineKind::Routine);
  if (includeDelayedCalls) StopOwnedOfKind(owner, RoutineKind::DelayedCall);
}

void RoutineScheduler::StopAll() {
  for (uint32_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].inUse) Stop(RoutineHandle(this, i, slots_[i].generation));
}

void RoutineScheduler::Resume(uint32_t index, uint32_t generation) {
  Slot& s = slots_[index];  // deque: stays put while nested starts add slots
  if (!s.inUse || s.generation != generation || s.stopRequested || s.resuming) return;
  s.resuming = true;
  s.current.resume();
  s.resuming = false;
  if (s.root.done() || s.stopRequested) Finish(index);
}

void RoutineScheduler::Finish(uint32_t index) {
  Slot& s = slots_[index];
  if (!s.inUse) return;
  if (s.root && s.root.done() && s.root.promise().error) {
    try {
      std::rethrow_exception(s.root.promise().error);
    } catch (const std::exception& e) {
      Log::Error("Exception in a routine of " + DescribeOwner(s.owner) + ": " + e.what());
    } catch (...) {
      Log::Error("Exception in a routine of " + DescribeOwner(s.owner) + ": unknown exception");
    }
  }
  if (s.owner) {
    if (s.prevOwned != detail::kNoSlot) slots_[s.prevOwned].nextOwned = s.nextOwned;
    else s.owner->firstRoutine_ = s.nextOwned;
    if (s.nextOwned != detail::kNoSlot) slots_[s.nextOwned].prevOwned = s.prevOwned;
  }
  Routine::Handle root = s.root;
  s.root = nullptr;
  s.current = nullptr;
  s.owner = nullptr;
  s.inUse = false;
  s.stopRequested = false;
  ++s.generation;  // every queued wait of this slot is now stale
  free_.push_back(index);
  --running_;
  // Destroying the frame destroys any nested routine it was awaiting, too.
  if (root) root.destroy();
}

void RoutineScheduler::SetCurrent(uint32_t slot, std::coroutine_handle<> h) {
  if (slot < slots_.size()) slots_[slot].current = h;
}

void RoutineScheduler::PushTimed(std::vector<TimedEntry>& heap, double due, uint32_t slot) {
  heap.push_back({due, seq_++, time_.FrameCount(), slot, slots_[slot].generation});
  std::push_heap(heap.begin(), heap.end(), Later<TimedEntry>);
}

void RoutineScheduler::WaitScaled(uint32_t slot, std::coroutine_handle<> h, float seconds) {
  SetCurrent(slot, h);
  PushTimed(scaled_, time_.Time() + std::max(0.0f, seconds), slot);
}

void RoutineScheduler::WaitUnscaled(uint32_t slot, std::coroutine_handle<> h, float seconds) {
  SetCurrent(slot, h);
  PushTimed(unscaled_, time_.UnscaledTime() + std::max(0.0f, seconds), slot);
}

void RoutineScheduler::WaitNextFrame(uint32_t slot, std::coroutine_handle<> h) {
  SetCurrent(slot, h);
  nextFrame_.push_back({time_.FrameCount(), slot, slots_[slot].generation});
}

void RoutineScheduler::WaitEndOfFrame(uint32_t slot, std::coroutine_handle<> h) {
  SetCurrent(slot, h);
  endOfFrame_.push_back({time_.FrameCount(), slot, slots_[slot].generation});
}

void RoutineScheduler::RunTimed(std::vector<TimedEntry>& heap, double now) {
  const uint64_t frame = time_.FrameCount();
  heldOver_.clear();
  while (!heap.empty()) {
    const TimedEntry top = heap.front();
    if (!ClockReached(now, top.due)) break;
    std::pop_heap(heap.begin(), heap.end(), Later<TimedEntry>);
    heap.pop_back();
    // A wait begun in this very frame is due next frame at the earliest, which
    // also keeps a zero-second wait in a loop from spinning forever. It is set
    // aside, so that the due waits behind it still run now.
    if (top.frame >= frame) heldOver_.push_back(top);
    else Resume(top.slot, top.generation);
  }
  for (const TimedEntry& e : heldOver_) {
    heap.push_back(e);
    std::push_heap(heap.begin(), heap.end(), Later<TimedEntry>);
  }
  heldOver_.clear();
}

void RoutineScheduler::RunDue() {
  const uint64_t frame = time_.FrameCount();
  nextFrameWork_.clear();
  std::swap(nextFrame_, nextFrameWork_);
  for (const FrameEntry& e : nextFrameWork_) {
    if (e.frame >= frame) nextFrame_.push_back(e);  // waited this frame: next one
    else Resume(e.slot, e.generation);
  }
  nextFrameWork_.clear();
  RunTimed(scaled_, time_.Time());
  RunTimed(unscaled_, time_.UnscaledTime());
}

void RoutineScheduler::RunEndOfFrame() {
  endOfFrameWork_.clear();
  std::swap(endOfFrame_, endOfFrameWork_);
  for (const FrameEntry& e : endOfFrameWork_) Resume(e.slot, e.generation);
  endOfFrameWork_.clear();
}

}  // namespace engine
