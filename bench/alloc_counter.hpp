#pragma once
// Counts heap allocations made through operator new in a benchmark program.

#include <cstdint>

namespace bench {
uint64_t AllocationCount();
}
