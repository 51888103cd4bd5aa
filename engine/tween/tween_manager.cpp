#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "engine/component.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/tween.hpp"
#include "tween_value.hpp"

namespace engine {

namespace {

constexpr uint32_t kNoParent = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kChunkBits = 8;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
// Room for the value of every tween kind but a path, so that making and ending
// tweens frame after frame allocates nothing once the records are there.
constexpr size_t kInlineValueBytes = 128;
constexpr uint64_t kNoFrame = std::numeric_limits<uint64_t>::max();

enum class Phase : uint8_t { Free, Pending, Running, Dead };

// One tween's timing and callbacks. Records live in fixed chunks, so a
// reference to one stays valid while callbacks make new tweens. What the step
// of a tween reads every frame fills the first cache line, then the value has
// a line or two of its own; what loop ends, sequences, kills and log lines
// read follows, and the callbacks come last.
struct alignas(64) Record {
  double position = 0.0;  // seconds played over all loops
  double loopTime = 0.0;  // seconds into the current loop (tweens outside sequences)
  int64_t loop = 0;       // loops finished (tweens outside sequences)
  detail::LifeBlock* target = nullptr;  // what the tween writes into
  detail::LifeBlock* owner = nullptr;   // the component that started it
  detail::TweenValue* value = nullptr;  // owned
  float duration = 0.0f;  // seconds of one loop
  float invDuration = 0.0f;
  uint32_t parent = kNoParent;  // the sequence that drives this tween
  Phase phase = Phase::Free;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  bool unscaled : 1 = false;
  bool isSequence : 1 = false;
  bool hasUpdate : 1 = false;  // onUpdate is set
  bool fresh : 1 = false;      // not stepped yet: madeInFrame matters
  // -- end of the first cache line --
  int32_t loops = 1;  // -1: endless
  uint32_t generation = 0;
  bool finishing = false;     // completion under way: a second kill is ignored
  bool doneThisLoop = false;  // a sequence's tween that has played its part of the current loop
  bool valueInline = false;   // the value lives in `storage`
  uint64_t madeInFrame = kNoFrame;  // read by a tween's first step only
  const Object* targetObject = nullptr;  // for log lines, while alive
  const Object* ownerObject = nullptr;
  alignas(64) unsigned char storage[kInlineValueBytes];
  std::function<void()> onComplete;
  std::function<void()> onUpdate;

  bool OwnerGone() const { return (target && !target->alive) || (owner && !owner->alive); }
  void DropValue() {
    if (valueInline) value->~TweenValue();
    else delete value;
    value = nullptr;
    valueInline = false;
  }
  double Total() const { return loops < 0 ? std::numeric_limits<double>::infinity()
                                          : static_cast<double>(duration) * loops; }
  void SetDuration(float seconds) {
    duration = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    invDuration = duration > 0.0f ? 1.0f / duration : 0.0f;
  }
};

// What a sequence's delay and callback steps write: nothing.
class NoValue final : public detail::TweenValue {
 public:
  void Capture() override {}
  void Apply(float, int64_t) override {}
};

// A sequence's own value: its tweens and where each starts on its clock.
class SequenceValue final : public detail::TweenValue {
 public:
  void Capture() override {}
  void Apply(float, int64_t) override {}

  std::vector<uint32_t> children;
  std::vector<double> starts;
  std::vector<uint8_t> joined;  // starts with the child before it
  double length = 0.0;
  int64_t loop = 0;  // the loop being played
};

// "a tween of Owner on 'a' (moving object 'b')", as far as they still live.
std::string DescribeTween(const Record* r, const char* what) {
  std::string text = what;
  if (!r) return text;
  const bool ownerLives = r->ownerObject && r->owner && r->owner->alive;
  const bool targetLives = r->targetObject && r->target && r->target->alive;
  if (ownerLives) text += " of " + r->ownerObject->Describe();
  if (targetLives && (!ownerLives || r->targetObject != r->ownerObject))
    text += std::string(ownerLives ? " (on " : " on ") + r->targetObject->Describe() +
            (ownerLives ? ")" : "");
  return text;
}

void LogException(const Record* r, const char* what) {
  const std::string where = DescribeTween(r, what);
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("Exception in " + where + ": " + e.what());
  } catch (...) {
    Log::Error("Exception in " + where + ": unknown exception");
  }
}

// The value at share `f` of loop `k` of a tween's loops.
void ApplyAt(Record& r, int64_t k, float f) {
  switch (r.loopType) {
    case LoopType::Restart:
      r.value->Apply(EaseValue(r.ease, f), 0);
      break;
    case LoopType::Yoyo:
      // The way back is the way out played backwards.
      r.value->Apply(EaseValue(r.ease, (k & 1) ? 1.0f - f : f), 0);
      break;
    case LoopType::Incremental:
      r.value->Apply(EaseValue(r.ease, f), k);
      break;
  }
}

// The value after `played` whole loops.
void ApplyEnd(Record& r, int64_t played) {
  if (played < 1) played = 1;
  switch (r.loopType) {
    case LoopType::Restart:
      r.value->Apply(1.0f, 0);
      break;
    case LoopType::Yoyo:
      r.value->Apply((played & 1) ? 1.0f : 0.0f, 0);
      break;
    case LoopType::Incremental:
      r.value->Apply(1.0f, played - 1);
      break;
  }
}

// Loops played when a tween is ended early with completion.
int64_t LoopsToComplete(const Record& r) {
  if (r.loops >= 0) return r.loops;
  if (r.duration <= 0.0f) return 1;
  return static_cast<int64_t>(std::floor(r.position / r.duration)) + 1;
}

void Start(Record& r) {
  if (r.phase == Phase::Pending) {
    r.phase = Phase::Running;
    r.value->Capture();
  }
}

}  // namespace

struct TweenManager::State {
  ~State() {
    for (uint32_t slot = 0; slot < slotCount; ++slot) {
      Record& r = At(slot);
      detail::Release(r.target);
      detail::Release(r.owner);
      if (r.value) r.DropValue();
    }
  }

  std::vector<std::unique_ptr<Record[]>> chunks;
  uint32_t slotCount = 0;
  std::vector<uint32_t> freeSlots;
  std::vector<uint32_t> active;  // top-level tweens and sequences, in the order made
  size_t inUse = 0;
  bool updating = false;
  const Record* calling = nullptr;  // whose callback runs, for log lines

  void Call(const Record& r, const std::function<void()>& callback) {
    if (!callback) return;
    calling = &r;
    callback();
    calling = nullptr;
  }

  Record& At(uint32_t slot) { return chunks[slot >> kChunkBits][slot & (kChunkSize - 1)]; }
  const Record& At(uint32_t slot) const {
    return chunks[slot >> kChunkBits][slot & (kChunkSize - 1)];
  }

  Record* Find(uint32_t slot, uint32_t generation) {
    if (slot >= slotCount) return nullptr;
    Record& r = At(slot);
    return r.generation == generation && r.phase != Phase::Free ? &r : nullptr;
  }
  const Record* Find(uint32_t slot, uint32_t generation) const {
    return const_cast<State*>(this)->Find(slot, generation);
  }

  bool Alive(const Record& r) const {
    if (r.phase != Phase::Pending && r.phase != Phase::Running) return false;
    if (r.OwnerGone()) return false;
    if (r.parent != kNoParent) return Alive(At(r.parent));
    if (r.isSequence)
      for (uint32_t child : static_cast<const SequenceValue&>(*r.value).children)
        if (At(child).OwnerGone()) return false;
    return true;
  }

  uint32_t Allocate() {
    ++inUse;
    if (!freeSlots.empty()) {
      const uint32_t slot = freeSlots.back();
      freeSlots.pop_back();
      return slot;
    }
    if ((slotCount & (kChunkSize - 1)) == 0) chunks.push_back(std::make_unique<Record[]>(kChunkSize));
    return slotCount++;
  }

  void Free(uint32_t slot) {
    Record& r = At(slot);
    if (r.isSequence)
      for (uint32_t child : static_cast<SequenceValue&>(*r.value).children) Free(child);
    detail::Release(r.target);
    detail::Release(r.owner);
    r.target = nullptr;
    r.owner = nullptr;
    r.targetObject = nullptr;
    r.ownerObject = nullptr;
    r.DropValue();
    r.onComplete = nullptr;
    r.onUpdate = nullptr;
    r.hasUpdate = false;
    r.phase = Phase::Free;
    ++r.generation;
    freeSlots.push_back(slot);
    --inUse;
  }

  // Ends a tween at its end value and runs its callbacks.
  void Finish(Record& r, int64_t played) {
    r.phase = Phase::Dead;
    r.finishing = true;
    ApplyEnd(r, played);
    Call(r, r.onUpdate);
    Call(r, r.onComplete);
  }

  // The every-frame path of a tween outside a sequence: no division, no floor,
  // unless a loop ends.
  void StepTween(Record& r, double dt) {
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

  // Plays a sequence's tweens up to time t of the current loop, in order.
  // Returns false when the sequence died on the way.
  bool Advance(Record& s, SequenceValue& seq, double t) {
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
  bool Retreat(Record& s, SequenceValue& seq, double t) {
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
  void Rewind(SequenceValue& seq) {
    for (size_t i = seq.children.size(); i-- > 0;) {
      Record& c = At(seq.children[i]);
      if (c.phase != Phase::Running) continue;
      c.position = 0.0;
      c.doneThisLoop = false;
      ApplyAt(c, 0, 0.0f);
    }
  }

  static bool Backward(const Record& s, int64_t loop) {
    return s.loopType == LoopType::Yoyo && (loop & 1);
  }

  // Plays the current loop of a sequence to its clock time t (before the ease).
  bool PlayTo(Record& s, SequenceValue& seq, double t) {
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
  bool NextLoop(Record& s, SequenceValue& seq) {
    if (!PlayTo(s, seq, seq.length)) return false;
    ++seq.loop;
    if (!Backward(s, seq.loop)) Rewind(seq);  // a way back ends at the start already
    return true;
  }

  void StepSequence(Record& s, double dt) {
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
  bool FinishSequence(Record& s) {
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

  void Kill(Record& r, bool complete) {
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

  // A sequence's clock after one of its tweens changed length.
  void Relayout(uint32_t sequenceSlot) {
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

  // One step of every top-level tween and sequence. Those made in `frame`
  // (when it is not kNoFrame) keep its clock: they start now without moving.
  void StepAll(double scaledDelta, double unscaledDelta, uint64_t frame) {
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

  void Compact() {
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
};

// --- the manager -------------------------------------------------------------

TweenManager::TweenManager(Engine& engine) : engine_(engine), state_(std::make_unique<State>()) {
  state_->active.reserve(64);
  hookId_ = engine_.AddStageHook(FrameStage::Tweens, [this] { StepFrame(); });
}

TweenManager::~TweenManager() { engine_.RemoveStageHook(hookId_); }

TweenManager& TweenManager::Of(Engine& engine) { return engine.Service<TweenManager>(); }

void TweenManager::StepFrame() {
  const TimeState& time = engine_.time();
  state_->StepAll(time.DeltaSeconds(), time.UnscaledDeltaSeconds(), time.FrameCount());
}

void TweenManager::Update(double scaledDelta, double unscaledDelta) {
  state_->StepAll(scaledDelta, unscaledDelta, kNoFrame);
}

size_t TweenManager::Count() const { return state_->inUse; }

void TweenManager::KillAll(bool complete) {
  State& st = *state_;
  // Only the tweens there are now; completions may make new ones.
  const size_t count = st.active.size();
  for (size_t i = 0; i < count; ++i) {
    Record& r = st.At(st.active[i]);
    if (r.parent == kNoParent) Kill(st.active[i], r.generation, complete);
  }
}

uint32_t TweenManager::Reserve() { return state_->Allocate(); }

void* TweenManager::InlineStorage(uint32_t slot, size_t size, size_t align) {
  Record& r = state_->At(slot);
  return size <= sizeof(r.storage) && align <= alignof(Record) ? r.storage : nullptr;
}

void TweenManager::Unreserve(uint32_t slot) {
  State& st = *state_;
  --st.inUse;
  st.freeSlots.push_back(slot);
}

Tween TweenManager::Adopt(uint32_t slot, detail::TweenValue* value, bool inlined, float duration,
                          const Object* target) {
  State& st = *state_;
  Record& r = st.At(slot);
  r.position = 0.0;
  r.SetDuration(duration);
  r.loopTime = 0.0;
  r.loop = 0;
  r.loops = 1;
  r.parent = kNoParent;
  r.phase = Phase::Pending;
  r.loopType = LoopType::Restart;
  r.ease = Ease::OutQuad;
  r.unscaled = false;
  r.isSequence = false;
  r.finishing = false;
  r.doneThisLoop = false;
  r.target = target ? target->LifeBlockForRef() : nullptr;
  r.owner = owner_ ? owner_->LifeBlockForRef() : nullptr;
  detail::Retain(r.target);
  detail::Retain(r.owner);
  r.targetObject = target;
  r.ownerObject = owner_;
  r.madeInFrame = st.updating ? kNoFrame : engine_.time().FrameCount();
  r.fresh = true;
  r.value = value;
  r.valueInline = inlined;
  st.active.push_back(slot);
  return Tween(*this, slot, r.generation);
}

Sequence TweenManager::NewSequence() {
  Tween t = Make<SequenceValue>(0.0f, nullptr);
  Record& r = state_->At(t.slot_);
  r.isSequence = true;
  r.ease = Ease::Linear;  // a sequence's clock runs evenly unless told otherwise
  return Sequence(t);
}

bool TweenManager::IsAlive(uint32_t slot, uint32_t generation) const {
  const Record* r = state_->Find(slot, generation);
  return r && state_->Alive(*r);
}

void TweenManager::Kill(uint32_t slot, uint32_t generation, bool complete) {
  Record* r = state_->Find(slot, generation);
  if (!r) return;
  if (r->parent != kNoParent && !state_->Alive(state_->At(r->parent))) return;
  if (!complete) {
    state_->Kill(*r, false);
    return;
  }
  try {
    state_->Kill(*r, true);
  } catch (...) {
    LogException(state_->calling ? state_->calling : r, "a tween's completion");
    state_->calling = nullptr;
    r->phase = Phase::Dead;
  }
}

void TweenManager::SetEase(uint32_t slot, uint32_t generation, Ease ease) {
  if (Record* r = state_->Find(slot, generation)) r->ease = ease;
}

void TweenManager::SetLoops(uint32_t slot, uint32_t generation, int loops, LoopType type) {
  Record* r = state_->Find(slot, generation);
  if (!r) return;
  if (loops == 0) loops = 1;
  if (loops < -1) loops = -1;
  if (r->isSequence && type == LoopType::Incremental) {
    // Its tweens go to fixed targets: a second loop has nothing to add to.
    Log::Warning("A sequence loops by restarting or as a yoyo; incremental loops restart");
    type = LoopType::Restart;
  }
  if (r->parent != kNoParent && loops < 0) {
    Log::Warning("An endless tween inside a sequence plays one loop");
    loops = 1;
  }
  r->loops = loops;
  r->loopType = type;
  if (r->parent != kNoParent) state_->Relayout(r->parent);
}

void TweenManager::SetUnscaled(uint32_t slot, uint32_t generation, bool unscaled) {
  if (Record* r = state_->Find(slot, generation)) r->unscaled = unscaled;
}

void TweenManager::SetOnComplete(uint32_t slot, uint32_t generation,
                                 std::function<void()> callback) {
  Record* r = state_->Find(slot, generation);
  if (r && !r->finishing) r->onComplete = std::move(callback);
}

void TweenManager::SetOnUpdate(uint32_t slot, uint32_t generation,
                               std::function<void()> callback) {
  Record* r = state_->Find(slot, generation);
  if (r && !r->finishing) {
    r->onUpdate = std::move(callback);
    r->hasUpdate = static_cast<bool>(r->onUpdate);
  }
}

float TweenManager::Duration(uint32_t slot, uint32_t generation) const {
  const Record* r = state_->Find(slot, generation);
  return r ? r->duration : 0.0f;
}

double TweenManager::Elapsed(uint32_t slot, uint32_t generation) const {
  const Record* r = state_->Find(slot, generation);
  return r ? r->position : 0.0;
}

int TweenManager::CompletedLoops(uint32_t slot, uint32_t generation) const {
  const Record* r = state_->Find(slot, generation);
  if (!r || r->duration <= 0.0f) return 0;
  const double done = std::floor((r->position + kClockSlack) / r->duration);
  return static_cast<int>(r->loops >= 0 ? std::min<double>(done, r->loops) : done);
}

void TweenManager::Append(uint32_t sequenceSlot, uint32_t sequenceGeneration, uint32_t slot,
                          uint32_t generation, bool join) {
  State& st = *state_;
  Record* s = st.Find(sequenceSlot, sequenceGeneration);
  Record* c = st.Find(slot, generation);
  if (!s || !s->isSequence || !st.Alive(*s)) {
    Log::Error("Append: the sequence has ended");
    return;
  }
  if (!c || c->phase != Phase::Pending || c->parent != kNoParent || c->isSequence || c == s) {
    Log::Error("Append: only a tween that has not started and is in no sequence can be added");
    return;
  }
  if (c->loops < 0) {
    Log::Warning("An endless tween inside a sequence plays one loop");
    c->loops = 1;
  }
  c->parent = sequenceSlot;
  auto& seq = static_cast<SequenceValue&>(*s->value);
  seq.children.push_back(slot);
  seq.starts.push_back(0.0);
  seq.joined.push_back(join && seq.children.size() > 1 ? 1 : 0);
  st.Relayout(sequenceSlot);
}

void TweenManager::AppendStep(uint32_t sequenceSlot, uint32_t sequenceGeneration, float seconds,
                              std::function<void()> call) {
  Record* s = state_->Find(sequenceSlot, sequenceGeneration);
  if (!s || !s->isSequence || !state_->Alive(*s)) {
    Log::Error("Append: the sequence has ended");
    return;
  }
  // The step shares the sequence's owner.
  const Object* previous = owner_;
  owner_ = s->owner && s->owner->alive ? s->ownerObject : nullptr;
  Tween step = Make<NoValue>(seconds, nullptr);
  owner_ = previous;
  Record& r = state_->At(step.slot_);
  r.ease = Ease::Linear;
  r.onComplete = std::move(call);
  Append(sequenceSlot, sequenceGeneration, step.slot_, step.generation_, false);
}

Sequence TweenStarter::NewSequence() {
  return With([&] { return manager_.NewSequence(); });
}

TweenStarter Component::Tweens() { return TweenStarter(TweenManager::Of(engine()), *this); }

}  // namespace engine
