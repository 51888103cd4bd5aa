// One frame of every tween: the every-frame path of a single tween, kills with
// and without completion, and the step over all of them.

#include <algorithm>
#include <cmath>

#include "tween_records.hpp"

namespace engine {

// Ends a tween at its end value and runs its callbacks.
void TweenManager::State::Finish(Record& r, int64_t played) {
  r.phase = Phase::Dead;
  r.finishing = true;
  ApplyEnd(r, played);
  Call(r, r.onUpdate);
  Call(r, r.onComplete);
}

// The every-frame path of a tween outside a sequence: no division, no floor,
// unless a loop ends.
void TweenManager::State::StepTween(Record& r, double dt) {
  if (r.OwnerGone()) {
    r.phase = Phase::Dead;
    return;
  }
  Start(r);
  r.position += dt;
  r.loopTime += dt;
  if (ClockReached(r.loopTime, r.duration)) {
    if (r.duration <= 0.0f) {
      Finish(r, 1);
      return;
    }
    const double ended = std::floor((r.loopTime + kClockSlack) / r.duration);
    r.loop += static_cast<int64_t>(ended);
    r.loopTime = std::max(0.0, r.loopTime - ended * r.duration);
    if (r.loops >= 0 && r.loop >= r.loops) {
      Finish(r, r.loops);
      return;
    }
  }
  ApplyAt(r, r.loop, static_cast<float>(r.loopTime) * r.invDuration);
  if (r.hasUpdate) Call(r, r.onUpdate);
}

void TweenManager::State::Kill(Record& r, bool complete) {
  if (r.phase != Phase::Pending && r.phase != Phase::Running) return;
  if (r.finishing) return;
  if (!complete || r.OwnerGone()) {
    r.phase = Phase::Dead;
    return;
  }
  if (r.isSequence) {
    r.finishing = true;
    if (!FinishSequence(r)) return;
    r.phase = Phase::Dead;
    Call(r, r.onUpdate);
    Call(r, r.onComplete);
    return;
  }
  if (r.parent != kNoParent && r.doneThisLoop) {
    r.phase = Phase::Dead;
    return;
  }
  Start(r);
  Finish(r, LoopsToComplete(r));
}

// One step of every top-level tween and sequence. Those made in `frame`
// (when it is not kNoFrame) keep its clock: they start now without moving.
void TweenManager::State::StepAll(double scaledDelta, double unscaledDelta, uint64_t frame) {
  if (updating) return;
  updating = true;
  // Tweens made during this step are past `count`: they start next time.
  const size_t count = active.size();
  for (size_t i = 0; i < count; ++i) {
    Record& r = At(active[i]);
    if (r.parent != kNoParent || (r.phase != Phase::Pending && r.phase != Phase::Running))
      continue;
    double dt = r.unscaled ? unscaledDelta : scaledDelta;
    if (r.fresh) {
      r.fresh = false;
      if (frame != kNoFrame && r.madeInFrame == frame) dt = 0.0;
    }
    try {
      if (r.isSequence)
        StepSequence(r, dt);
      else
        StepTween(r, dt);
    } catch (...) {
      LogException(calling ? calling : &r, "a tween");
      calling = nullptr;
      r.phase = Phase::Dead;
    }
  }
  Compact();
  updating = false;
}

void TweenManager::State::Compact() {
  size_t kept = 0;
  for (size_t i = 0; i < active.size(); ++i) {
    const uint32_t slot = active[i];
    Record& r = At(slot);
    if (r.parent != kNoParent) continue;  // its sequence holds it now
    if (r.phase == Phase::Dead || r.OwnerGone()) {
      Free(slot);
      continue;
    }
    active[kept++] = slot;
  }
  active.resize(kept);
}

}  // namespace engine
