/*
 * Puts a step's found pairs in key order, which EndStep's single merge pass against touching_
 * relies on.
 */
#include "contact_tracker.hpp"

#include <array>

namespace engine::physics_detail {

void ContactTracker::SortFound() {
  if (found_.size() < 256) {
    std::sort(found_.begin(), found_.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    return;
  }
  // Least significant byte first, skipping the bytes that are the same in every key.
  uint64_t all = ~0ull, any = 0;
  for (const Pair& f : found_) {
    all &= f.key;
    any |= f.key;
  }
  scratch_.resize(found_.size());
  for (int shift = 0; shift < 64; shift += 8) {
    if ((((all ^ any) >> shift) & 0xff) == 0) continue;
    std::array<uint32_t, 257> start{};
    // Counted one slot up, so the sums give each byte's first index: bytes 3, 3, 5 give start[3] =
    // 0, start[5] = 2.
    for (const Pair& f : found_) ++start[((f.key >> shift) & 0xff) + 1];
    for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    // Equal bytes must keep their order here, or the earlier passes' sorting is lost.
    for (const Pair& f : found_) scratch_[start[(f.key >> shift) & 0xff]++] = f;
    found_.swap(scratch_);
  }
}

}  // namespace engine::physics_detail
