// The store of tween records: slots in fixed chunks, reused through a free
// list, each with a generation so that a handle to an ended tween reads empty.

#include <exception>

#include "engine/log.hpp"
#include "tween_records.hpp"

namespace engine {

namespace tween_detail {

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

}  // namespace tween_detail

TweenManager::State::~State() {
  for (uint32_t slot = 0; slot < slotCount; ++slot) {
    Record& r = At(slot);
    detail::Release(r.target);
    detail::Release(r.owner);
    if (r.value) r.DropValue();
  }
}

bool TweenManager::State::Alive(const Record& r) const {
  if (r.phase != Phase::Pending && r.phase != Phase::Running) return false;
  if (r.OwnerGone()) return false;
  if (r.parent != kNoParent) return Alive(At(r.parent));
  if (r.isSequence)
    for (uint32_t child : static_cast<const SequenceValue&>(*r.value).children)
      if (At(child).OwnerGone()) return false;
  return true;
}

uint32_t TweenManager::State::Allocate() {
  ++inUse;
  if (!freeSlots.empty()) {
    const uint32_t slot = freeSlots.back();
    freeSlots.pop_back();
    return slot;
  }
  if ((slotCount & (kChunkSize - 1)) == 0) chunks.push_back(std::make_unique<Record[]>(kChunkSize));
  return slotCount++;
}

void TweenManager::State::Free(uint32_t slot) {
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

}  // namespace engine
