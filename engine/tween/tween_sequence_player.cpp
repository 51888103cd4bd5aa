// Sequences: their tweens played in order on one clock, forward and (for a
// yoyo sequence) backward, loop after loop, and finished on a kill.

#include <algorithm>
#include <cmath>

#include "tween_records.hpp"

namespace engine {

// Plays a sequence's tweens up to time t of the current loop, in order.
// Returns false when the sequence died on the way.
bool TweenManager::State::Advance(Record& s, SequenceValue& seq, double t) {
  for (size_t i = 0; i < seq.children.size(); ++i) {
    if (s.phase == Phase::Dead) return false;  // a callback killed the sequence
    Record& c = At(seq.children[i]);
    if (c.doneThisLoop || c.phase == Phase::Dead) continue;
    if (!ClockReached(t, seq.starts[i])) break;  // starts never decrease
    if (c.OwnerGone()) {
      s.phase = Phase::Dead;  // quietly, with the rest of its tweens
      return false;
    }
    Start(c);
    c.position = std::max(0.0, std::min(t - seq.starts[i], c.Total()));
    if (ClockReached(c.position, c.Total()) || c.duration <= 0.0f) {
      c.doneThisLoop = true;
      ApplyEnd(c, c.loops);
      Call(c, c.onUpdate);
      Call(c, c.onComplete);
      continue;
    }
    const double loopsDone = std::floor(c.position / c.duration);
    ApplyAt(c, static_cast<int64_t>(loopsDone),
            static_cast<float>((c.position - loopsDone * c.duration) / c.duration));
    Call(c, c.onUpdate);
    // Tweens joined to this one play alongside it.
  }
  return s.phase != Phase::Dead;
}

// Plays a yoyo sequence's way back down to time t of the current loop: its
// tweens run backwards, last first, and complete nothing. Returns false when
// the sequence died on the way.
bool TweenManager::State::Retreat(Record& s, SequenceValue& seq, double t) {
  for (size_t i = seq.children.size(); i-- > 0;) {
    if (s.phase == Phase::Dead) return false;
    Record& c = At(seq.children[i]);
    if (c.phase == Phase::Dead || !c.doneThisLoop) continue;  // killed, or back at its start
    const double local = t - seq.starts[i];
    if (local > 0.0 && t > 0.0 && local >= c.Total()) continue;  // stays at its end
    if (c.OwnerGone()) {
      s.phase = Phase::Dead;
      return false;
    }
    if (local <= 0.0 || t <= 0.0) {
      c.doneThisLoop = false;
      c.position = 0.0;
      ApplyAt(c, 0, 0.0f);
      Call(c, c.onUpdate);
      continue;
    }
    c.position = local;
    const double loopsDone = std::floor(local / c.duration);
    ApplyAt(c, static_cast<int64_t>(loopsDone),
            static_cast<float>((local - loopsDone * c.duration) / c.duration));
    Call(c, c.onUpdate);
  }
  return s.phase != Phase::Dead;
}

// Back to the start of a loop: every started tween to its start value, last first.
void TweenManager::State::Rewind(SequenceValue& seq) {
  for (size_t i = seq.children.size(); i-- > 0;) {
    Record& c = At(seq.children[i]);
    if (c.phase != Phase::Running) continue;
    c.position = 0.0;
    c.doneThisLoop = false;
    ApplyAt(c, 0, 0.0f);
  }
}

// Plays the current loop of a sequence to its clock time t (before the ease).
bool TweenManager::State::PlayTo(Record& s, SequenceValue& seq, double t) {
  if (seq.length <= 0.0) return Advance(s, seq, 0.0);
  if (Backward(s, seq.loop)) {
    const double p = t >= seq.length ? 0.0
                                     : seq.length * EaseValue(s.ease, static_cast<float>(1.0 - t / seq.length));
    return Retreat(s, seq, p);
  }
  const double p = t >= seq.length ? seq.length
                                   : seq.length * EaseValue(s.ease, static_cast<float>(t / seq.length));
  return Advance(s, seq, p);
}

// Ends the current loop, and starts the next one from where it must begin.
bool TweenManager::State::NextLoop(Record& s, SequenceValue& seq) {
  if (!PlayTo(s, seq, seq.length)) return false;
  ++seq.loop;
  if (!Backward(s, seq.loop)) Rewind(seq);  // a way back ends at the start already
  return true;
}

void TweenManager::State::StepSequence(Record& s, double dt) {
  auto& seq = static_cast<SequenceValue&>(*s.value);
  bool gone = s.OwnerGone();
  for (uint32_t child : seq.children) gone = gone || At(child).OwnerGone();
  if (gone) {
    s.phase = Phase::Dead;  // quietly, with the rest of its tweens
    return;
  }
  if (s.phase == Phase::Pending) s.phase = Phase::Running;
  s.position += dt;
  const double length = seq.length;
  const bool ends = length <= 0.0 || ClockReached(s.position, s.Total());
  int64_t loop = seq.loop;
  double t = length;
  if (ends) {
    if (s.loops >= 0) loop = std::max<int64_t>(s.loops - 1, seq.loop);
  } else {
    const double loopsDone = std::floor((s.position + kClockSlack) / length);
    loop = static_cast<int64_t>(loopsDone);
    t = std::max(0.0, s.position - loopsDone * length);
  }
  while (seq.loop < loop)
    if (!NextLoop(s, seq)) return;
  if (!PlayTo(s, seq, t)) return;
  if (ends) {
    s.phase = Phase::Dead;
    s.finishing = true;
    Call(s, s.onUpdate);
    Call(s, s.onComplete);
  } else {
    Call(s, s.onUpdate);
  }
}

// A sequence killed with completion: on to the end of its last loop (an
// endless one: of the current loop), the tweens on the way completing in order.
bool TweenManager::State::FinishSequence(Record& s) {
  auto& seq = static_cast<SequenceValue&>(*s.value);
  const int64_t last = s.loops >= 0 ? std::max<int64_t>(s.loops - 1, seq.loop) : seq.loop;
  const bool endsAtStart = Backward(s, last);
  if (Backward(s, seq.loop)) {
    if (!Retreat(s, seq, 0.0)) return false;
    return endsAtStart || Advance(s, seq, seq.length);
  }
  if (!Advance(s, seq, seq.length)) return false;
  return !endsAtStart || Retreat(s, seq, 0.0);
}

// A sequence's clock after one of its tweens changed length.
void TweenManager::State::Relayout(uint32_t sequenceSlot) {
  Record& s = At(sequenceSlot);
  auto& seq = static_cast<SequenceValue&>(*s.value);
  double groupStart = 0.0, end = 0.0;
  for (size_t i = 0; i < seq.children.size(); ++i) {
    if (!seq.joined[i]) groupStart = end;
    seq.starts[i] = groupStart;
    end = std::max(end, groupStart + At(seq.children[i]).Total());
  }
  seq.length = end;
  s.SetDuration(static_cast<float>(end));
}

}  // namespace engine
