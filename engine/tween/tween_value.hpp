#pragma once
// What a tween writes: one kind of value on one kind of target. Internal to the
// tween module.

#include <cstdint>
#include <new>
#include <utility>

#include "engine/tween.hpp"

namespace engine::detail {

class TweenValue {
 public:
  virtual ~TweenValue() = default;
  // Reads the start value from the target; runs when the tween starts.
  virtual void Capture() = 0;
  // Writes the value `eased` of the way from start to end, plus `loop` whole
  // changes on top (incremental loops). eased is exactly 1 at the end of a loop.
  virtual void Apply(float eased, int64_t loop) = 0;
};

}  // namespace engine::detail

namespace engine {

template <typename V, typename... Args>
Tween TweenManager::Make(float duration, const Object* target, Args&&... args) {
  const uint32_t slot = Reserve();
  void* storage = InlineStorage(slot, sizeof(V), alignof(V));
  V* value = nullptr;
  try {
    value = storage ? new (storage) V(std::forward<Args>(args)...) : new V(std::forward<Args>(args)...);
  } catch (...) {
    Unreserve(slot);
    throw;
  }
  return Adopt(slot, value, storage != nullptr, duration, target);
}

}  // namespace engine
