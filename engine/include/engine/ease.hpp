#pragma once
// Easing curves: map a tween's share of time played, in [0, 1], to its share of
// the way from the start value to the end value. Each curve gives exactly 0 at
// 0 and exactly 1 at 1.

#include <cmath>
#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
  Linear,
  OutQuad,  // fast start, slow finish; the default of every tween
  InExpo,   // almost still for most of the time, then all of the way at the end
};

inline float EaseValue(Ease ease, float t) {
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InExpo:
      // The plain curve starts at 2^-10, not 0; pin both ends.
      if (t <= 0.0f) return 0.0f;
      if (t >= 1.0f) return 1.0f;
      return std::exp2(10.0f * (t - 1.0f));
  }
  return t;
}

}  // namespace engine
