#pragma once
// The game's seedable random source.

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(uint32_t seed = 5489u) : generator_(seed) {}

  void Seed(uint32_t seed) { generator_.seed(seed); }

  // Uniform float in [0, 1], both ends included.
  float Value();
  // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);

 private:
  std::mt19937 generator_;
};

}  // namespace engine
