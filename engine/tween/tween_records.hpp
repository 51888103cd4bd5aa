#pragma once
// The tween manager's records and the store that keeps them, shared by the
// files of the tween folder: the store (tween_record_store.cpp), the step of
// every tween (tween_step.cpp), the sequence player (tween_sequence_player.cpp)
// and the manager's calls (tween_manager.cpp).

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/catmull_rom_path.hpp"
#include "engine/time.hpp"
#include "engine/tween.hpp"

namespace engine {

namespace tween_detail {

inline constexpr uint32_t kNoParent = std::numeric_limits<uint32_t>::max();
inline constexpr uint32_t kChunkBits = 8;
inline constexpr uint32_t kChunkSize = 1u << kChunkBits;
// Room for the value of every tween kind but a path, so that making and ending
// tweens frame after frame allocates nothing once the records are there.
inline constexpr size_t kInlineValueBytes = 128;
inline constexpr uint64_t kNoFrame = std::numeric_limits<uint64_t>::max();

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
  Callback onComplete;
  Callback onUpdate;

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

// The lists of a sequence, kept for the next sequence once it has ended.
struct SequenceLists {
  std::vector<uint32_t> children;
  std::vector<double> starts;
  std::vector<uint8_t> joined;
};

// A sequence's own value: its tweens and where each starts on its clock. Its
// lists come from the manager's kept ones and go back there.
class SequenceValue final : public detail::TweenValue {
 public:
  explicit SequenceValue(std::vector<SequenceLists>& kept) : kept_(kept) {
    if (kept_.empty()) return;
    children = std::move(kept_.back().children);
    starts = std::move(kept_.back().starts);
    joined = std::move(kept_.back().joined);
    kept_.pop_back();
  }
  ~SequenceValue() override {
    children.clear();
    starts.clear();
    joined.clear();
    try {
      kept_.push_back({std::move(children), std::move(starts), std::move(joined)});
    } catch (...) {
      // Nowhere to keep them: they are freed with the value.
    }
  }
  SequenceValue(const SequenceValue&) = delete;
  SequenceValue& operator=(const SequenceValue&) = delete;
  void Capture() override {}
  void Apply(float, int64_t) override {}

  std::vector<uint32_t> children;
  std::vector<double> starts;
  std::vector<uint8_t> joined;  // starts with the child before it
  double length = 0.0;
  int64_t loop = 0;  // the loop being played

 private:
  std::vector<SequenceLists>& kept_;
};

// "a tween of Owner on 'a' (moving object 'b')", as far as they still live.
std::string DescribeTween(const Record* r, const char* what);
// Logs the exception being handled, naming the tween.
void LogException(const Record* r, const char* what);

// The value at share `f` of loop `k` of a tween's loops.
inline void ApplyAt(Record& r, int64_t k, float f) {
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
inline void ApplyEnd(Record& r, int64_t played) {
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
inline int64_t LoopsToComplete(const Record& r) {
  if (r.loops >= 0) return r.loops;
  if (r.duration <= 0.0f) return 1;
  return static_cast<int64_t>(std::floor(r.position / r.duration)) + 1;
}

inline void Start(Record& r) {
  if (r.phase == Phase::Pending) {
    r.phase = Phase::Running;
    r.value->Capture();
  }
}

}  // namespace tween_detail

using namespace tween_detail;  // this header is the tween folder's own

struct TweenManager::State {
  ~State();
  // Storage given back by ended paths and sequences, for the next ones: kept
  // before the records, so that it outlives them.
  std::vector<CatmullRomPath> keptPaths;
  std::vector<SequenceLists> keptSequenceLists;
  std::vector<std::unique_ptr<Record[]>> chunks;
  uint32_t slotCount = 0;
  std::vector<uint32_t> freeSlots;
  std::vector<uint32_t> active;  // top-level tweens and sequences, in the order made
  size_t inUse = 0;
  bool updating = false;
  const Record* calling = nullptr;  // whose callback runs, for log lines

  void Call(const Record& r, const Callback& callback) {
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

  // --- the store (tween_record_store.cpp) ---
  bool Alive(const Record& r) const;
  uint32_t Allocate();
  void Free(uint32_t slot);

  // --- stepping (tween_step.cpp) ---
  // Ends a tween at its end value and runs its callbacks.
  void Finish(Record& r, int64_t played);
  // The every-frame path of a tween outside a sequence: no division, no floor,
  // unless a loop ends.
  void StepTween(Record& r, double dt);
  void Kill(Record& r, bool complete);
  // One step of every top-level tween and sequence. Those made in `frame`
  // (when it is not kNoFrame) keep its clock: they start now without moving.
  void StepAll(double scaledDelta, double unscaledDelta, uint64_t frame);
  void Compact();

  // --- sequences (tween_sequence_player.cpp) ---
  // Plays a sequence's tweens up to time t of the current loop, in order.
  // Returns false when the sequence died on the way.
  bool Advance(Record& s, SequenceValue& seq, double t);
  // Plays a yoyo sequence's way back down to time t of the current loop: its
  // tweens run backwards, last first, and complete nothing. Returns false when
  // the sequence died on the way.
  bool Retreat(Record& s, SequenceValue& seq, double t);
  // Back to the start of a loop: every started tween to its start value, last first.
  void Rewind(SequenceValue& seq);

  static bool Backward(const Record& s, int64_t loop) {
    return s.loopType == LoopType::Yoyo && (loop & 1);
  }
  // Plays the current loop of a sequence to its clock time t (before the ease).
  bool PlayTo(Record& s, SequenceValue& seq, double t);
  // Ends the current loop, and starts the next one from where it must begin.
  bool NextLoop(Record& s, SequenceValue& seq);
  void StepSequence(Record& s, double dt);
  // A sequence killed with completion: on to the end of its last loop (an
  // endless one: of the current loop), the tweens on the way completing in order.
  bool FinishSequence(Record& s);
  // A sequence's clock after one of its tweens changed length.
  void Relayout(uint32_t sequenceSlot);
};

}  // namespace engine
