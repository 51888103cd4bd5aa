// The tween manager's calls: making tweens and sequences, and what their
// handles ask of it. The records, their step and the sequence player live in
// the files beside this one.

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "engine/component.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/tween.hpp"
#include "tween_records.hpp"

namespace engine {

// --- the manager -------------------------------------------------------------

TweenManager::TweenManager(Engine& engine) : engine_(engine), state_(std::make_unique<State>()) {
  // Room for 64 live tweens up front, which saves regrowing the list while the first ones are
  // made.
  state_->active.reserve(64);
  hookId_ = engine_.AddStageHook(FrameStage::Tweens, [this] { StepFrame(); });
}

TweenManager::~TweenManager() { engine_.RemoveStageHook(hookId_); }

TweenManager& TweenManager::Of(Engine& engine) { return engine.Service<TweenManager>(); }

void TweenManager::StepFrame() {
  const TimeState& time = engine_.time();
  state_->StepAll(time.DeltaSeconds(), time.UnscaledDeltaSeconds(), time.FrameCount());
}

// Steps by the caller's own deltas instead of the engine's clock, and passes kNoFrame because the
// step belongs to no engine frame.
void TweenManager::Update(double scaledDelta, double unscaledDelta) {
  state_->StepAll(scaledDelta, unscaledDelta, kNoFrame);
}

size_t TweenManager::Count() const { return state_->inUse; }

void TweenManager::KillAll(bool complete) {
  State& st = *state_;
  // Only the tweens there are now; completions may make new ones.
  const size_t count = st.active.size();
  // Goes by index rather than iterator, because a completion may add tweens and so reallocate the
  // list. Tweens inside a sequence are passed over, being left to the sequence that holds them.
  for (size_t i = 0; i < count; ++i) {
    Record& r = st.At(st.active[i]);
    if (r.parent == kNoParent) Kill(st.active[i], r.generation, complete);
  }
}

uint32_t TweenManager::Reserve() { return state_->Allocate(); }

// Null means that the value does not fit the record's own buffer, in size or alignment, and needs
// storage elsewhere. Adopt is told which was used through inlined.
void* TweenManager::InlineStorage(uint32_t slot, size_t size, size_t align) {
  Record& r = state_->At(slot);
  return size <= sizeof(r.storage) && align <= alignof(Record) ? r.storage : nullptr;
}

// For a slot that was reserved but not adopted: it corrects the count and the free list only, and
// would leave an adopted slot in the active list.
void TweenManager::Unreserve(uint32_t slot) {
  State& st = *state_;
  --st.inUse;
  st.freeSlots.push_back(slot);
}

// Slots are reused, so the settings are put back to their defaults here, or a new tween would
// inherit loops, ease or parent from the last one.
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
  // Life blocks are retained beside the raw pointers because they can still be consulted after the
  // object itself is gone, as AppendStep does before using ownerObject.
  r.target = target ? target->LifeBlockForRef() : nullptr;
  r.owner = owner_ ? owner_->LifeBlockForRef() : nullptr;
  detail::Retain(r.target);
  detail::Retain(r.owner);
  r.targetObject = target;
  r.ownerObject = owner_;
  // A tween made while the manager is stepping gets kNoFrame in place of the current frame number.
  r.madeInFrame = st.updating ? kNoFrame : engine_.time().FrameCount();
  r.fresh = true;
  r.value = value;
  r.valueInline = inlined;
  st.active.push_back(slot);
  return Tween(*this, slot, r.generation);
}

// Built as an ordinary tween of zero length with no target, then marked as a sequence. Append
// refuses records without that mark before casting their value to SequenceValue.
Sequence TweenManager::NewSequence() {
  Tween t = Make<SequenceValue>(0.0f, nullptr, state_->keptSequenceLists);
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
  // A tween in a sequence that is no longer alive is left alone here, even when its own handle
  // still matches.
  if (r->parent != kNoParent && !state_->Alive(state_->At(r->parent))) return;
  if (!complete) {
    state_->Kill(*r, false);
    return;
  }
  try {
    state_->Kill(*r, true);
  } catch (...) {
    // The callback that threw may belong to another record, such as a tween inside this sequence,
    // so calling is preferred for the log. The exception stops here and the tween is marked dead.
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
  // Zero loops is taken as one, and anything below -1 as -1, the endless value; -5 therefore also
  // means endless.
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
  // The loop count changes how long this tween lasts, so its sequence has to be laid out again.
  if (r->parent != kNoParent) state_->Relayout(r->parent);
}

void TweenManager::SetUnscaled(uint32_t slot, uint32_t generation, bool unscaled) {
  if (Record* r = state_->Find(slot, generation)) r->unscaled = unscaled;
}

void TweenManager::SetOnComplete(uint32_t slot, uint32_t generation,
                                 Callback callback) {
  Record* r = state_->Find(slot, generation);
  // While a tween is finishing its callbacks stay as they are, so one that is running then cannot
  // replace itself.
  if (r && !r->finishing) r->onComplete = std::move(callback);
}

void TweenManager::SetOnUpdate(uint32_t slot, uint32_t generation,
                               Callback callback) {
  Record* r = state_->Find(slot, generation);
  if (r && !r->finishing) {
    r->onUpdate = std::move(callback);
    // The flag mirrors onUpdate and has to change with it; passing an empty callback clears both.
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
  // The slack lets a position a hair short of a boundary count as having reached it. At position
  // 1.5 with a duration of 0.5, three loops are done, or two if the tween has only two. Zero
  // durations returned earlier, before the division.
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
  // A started tween has already left its place in time, and one with a parent would be driven by
  // two sequences, so both are refused. Sequences cannot be nested.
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
  // The three lists run in parallel, one entry for each child, and must grow together before
  // Relayout reads them.
  seq.children.push_back(slot);
  seq.starts.push_back(0.0);
  // The first child has nothing to run beside, so a join on an empty sequence is stored as a plain
  // append.
  seq.joined.push_back(join && seq.children.size() > 1 ? 1 : 0);
  st.Relayout(sequenceSlot);
}

void TweenManager::AppendStep(uint32_t sequenceSlot, uint32_t sequenceGeneration, float seconds,
                              Callback call) {
  Record* s = state_->Find(sequenceSlot, sequenceGeneration);
  if (!s || !s->isSequence || !state_->Alive(*s)) {
    Log::Error("Append: the sequence has ended");
    return;
  }
  // The step shares the sequence's owner.
  const Object* previous = owner_;
  // Adopt takes the new tween's owner from owner_, so it is swapped for the call and put back
  // afterwards. A sequence owner that has died is replaced by null rather than used through a
  // stale pointer.
  owner_ = s->owner && s->owner->alive ? s->ownerObject : nullptr;
  Tween step = Make<NoValue>(seconds, nullptr);
  owner_ = previous;
  Record& r = state_->At(step.slot_);
  r.ease = Ease::Linear;
  // The callback is the step's completion, so it runs when the sequence gets past this step.
  // Append then adds the step like any other tween.
  r.onComplete = std::move(call);
  Append(sequenceSlot, sequenceGeneration, step.slot_, step.generation_, false);
}

Sequence TweenStarter::NewSequence() {
  return With([&] { return manager_.NewSequence(); });
}

TweenStarter Tweens(Component& owner) { return TweenStarter(TweenManager::Of(owner.engine()), owner); }

}  // namespace engine

