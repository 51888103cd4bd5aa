#pragma once
// Broad phase shared by the 3D and 2D worlds: a uniform grid hashed into
// buckets, rebuilt every step with a counting sort, so that the cost grows with
// the number of shapes and their close neighbours rather than with all pairs.
// Every buffer is kept between steps: steady motion allocates nothing.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/collision_shapes.hpp"

namespace engine::physics_detail {

class BroadPhase {
 public:
  // Calls onPair(a, b), a < b, once for every two of the listed proxies whose
  // bounds overlap. `bounds` is indexed by proxy id; `live` lists the ids taking part.
  template <typename OnPair>
  void FindPairs(const std::vector<collision::Bounds>& bounds, const std::vector<uint32_t>& live,
                 OnPair&& onPair);

 private:
  struct Entry {
    uint64_t cell;
    uint32_t proxy;
  };
  struct CellRange {
    int32_t lo[3];
    int32_t hi[3];
  };

  // A shape spanning more cells than this is tested against every other shape
  // instead (a floor behind the board, say), which keeps the grid small.
  static constexpr int64_t kMaxCellsPerShape = 64;
  static constexpr int32_t kCoordLimit = (1 << 20) - 1;

  int32_t CellCoord(float v) const {
    const float c = std::floor(v * inverseCell_);
    return static_cast<int32_t>(std::clamp(c, -static_cast<float>(kCoordLimit),
                                           static_cast<float>(kCoordLimit)));
  }
  static uint64_t PackCell(int32_t x, int32_t y, int32_t z) {
    constexpr uint64_t kMask = (1u << 21) - 1;
    return (static_cast<uint64_t>(x + kCoordLimit + 1) & kMask) |
           ((static_cast<uint64_t>(y + kCoordLimit + 1) & kMask) << 21) |
           ((static_cast<uint64_t>(z + kCoordLimit + 1) & kMask) << 42);
  }
  static uint32_t Hash(uint64_t key) {
    key ^= key >> 31;
    key *= 0x9e3779b97f4a7c15ull;
    key ^= key >> 29;
    return static_cast<uint32_t>(key);
  }

  float inverseCell_ = 1.0f;
  std::vector<Entry> entries_;
  std::vector<Entry> sorted_;
  std::vector<uint32_t> bucketStart_;
  std::vector<uint32_t> large_;
  std::vector<int32_t> largeIndex_;  // by proxy id: position in large_, or -1
};

template <typename OnPair>
void BroadPhase::FindPairs(const std::vector<collision::Bounds>& bounds,
                           const std::vector<uint32_t>& live, OnPair&& onPair) {
  entries_.clear();
  large_.clear();
  if (live.size() < 2) return;
  if (largeIndex_.size() < bounds.size()) largeIndex_.resize(bounds.size(), -1);

  // Cells twice the mean shape size: most shapes cover one or two cells a side.
  double extentSum = 0.0;
  size_t finite = 0;
  for (uint32_t id : live) {
    const collision::Bounds& b = bounds[id];
    const Vector3 size = b.max - b.min;
    const float extent = std::max({size.x, size.y, size.z});
    if (std::isfinite(extent)) {
      extentSum += extent;
      ++finite;
    }
  }
  const double mean = finite ? extentSum / static_cast<double>(finite) : 1.0;
  inverseCell_ = static_cast<float>(1.0 / std::max(2.0 * mean, 1e-4));

  for (uint32_t id : live) {
    largeIndex_[id] = -1;
    const collision::Bounds& b = bounds[id];
    // A shape with no finite place in the world meets nothing.
    if (!std::isfinite(b.min.x + b.min.y + b.min.z + b.max.x + b.max.y + b.max.z)) continue;
    CellRange r;
    int64_t cells = 1;
    for (int axis = 0; axis < 3; ++axis) {
      r.lo[axis] = CellCoord(b.min[axis]);
      r.hi[axis] = CellCoord(b.max[axis]);
      cells *= static_cast<int64_t>(r.hi[axis] - r.lo[axis] + 1);
    }
    if (cells > kMaxCellsPerShape) {
      largeIndex_[id] = static_cast<int32_t>(large_.size());
      large_.push_back(id);
      continue;
    }
    for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z)
      for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
        for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x) entries_.push_back({PackCell(x, y, z), id});
  }

  // Counting sort of the entries into hashed buckets.
  uint32_t bucketCount = 16;
  while (bucketCount < entries_.size() * 2) bucketCount <<= 1;
  const uint32_t mask = bucketCount - 1;
  bucketStart_.assign(bucketCount + 1, 0);
  for (const Entry& e : entries_) ++bucketStart_[(Hash(e.cell) & mask) + 1];
  for (uint32_t i = 1; i <= bucketCount; ++i) bucketStart_[i] += bucketStart_[i - 1];
  sorted_.resize(entries_.size());
  for (const Entry& e : entries_) {
    const uint32_t bucket = Hash(e.cell) & mask;
    // bucketStart_[bucket] is used as the write cursor, then restored below.
    sorted_[bucketStart_[bucket]++] = e;
  }
  for (uint32_t i = bucketCount; i > 0; --i) bucketStart_[i] = bucketStart_[i - 1];
  bucketStart_[0] = 0;

  for (uint32_t bucket = 0; bucket < bucketCount; ++bucket) {
    const uint32_t begin = bucketStart_[bucket];
    const uint32_t end = bucketStart_[bucket + 1];
    for (uint32_t i = begin; i + 1 < end; ++i) {
      const Entry& ei = sorted_[i];
      const collision::Bounds& bi = bounds[ei.proxy];
      for (uint32_t j = i + 1; j < end; ++j) {
        const Entry& ej = sorted_[j];
        if (ej.cell != ei.cell || ej.proxy == ei.proxy) continue;
        const collision::Bounds& bj = bounds[ej.proxy];
        if (!collision::BoundsOverlap(bi, bj)) continue;
        // Two shapes can share several cells; only the cell holding the low
        // corner of their common box reports them.
        const Vector3 low = glm::max(bi.min, bj.min);
        if (PackCell(CellCoord(low.x), CellCoord(low.y), CellCoord(low.z)) != ei.cell) continue;
        onPair(std::min(ei.proxy, ej.proxy), std::max(ei.proxy, ej.proxy));
      }
    }
  }

  for (size_t k = 0; k < large_.size(); ++k) {
    const uint32_t big = large_[k];
    for (uint32_t other : live) {
      if (other == big) continue;
      // Two large shapes meet once, from the one listed first.
      if (largeIndex_[other] >= 0 && static_cast<size_t>(largeIndex_[other]) < k) continue;
      if (!collision::BoundsOverlap(bounds[big], bounds[other])) continue;
      onPair(std::min(big, other), std::max(big, other));
    }
  }
}

}  // namespace engine::physics_detail
