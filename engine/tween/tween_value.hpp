#pragma once
// What a tween writes: one kind of value on one kind of target. Internal to the
// tween module.

#include <cstdint>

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
