#pragma once
// What the last physics step of a world did, for benchmarks and tests that
// hold the broad phase to its promise: shapes that stay still are not filed
// again, and only the pairs with a side that changed are tested.

#include <cstddef>

namespace engine {

struct PhysicsStepCounts {
  size_t refiled = 0;    // colliders filed again in the broad phase (new, or out of their box)
  size_t pairs = 0;      // pairs kept by the broad phase after the step
  size_t pairTests = 0;  // pairs whose shapes were tested
  size_t enters = 0;
  size_t exits = 0;
};

}  // namespace engine
