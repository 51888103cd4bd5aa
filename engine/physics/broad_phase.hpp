#pragma once
// Broad phase shared by the 3D and 2D worlds: a grid of several levels, the
// cells of each level twice the size of the last, rebuilt every step. Each
// shape goes into the level whose cells are once to twice its longest side, so
// it covers at most two cells a side there, whatever the sizes of the others.
// Shapes meet those of their own level in the cells they share and those of
// coarser levels by looking up the few cells they cover there, so the work
// follows the shapes and their real neighbours, not the spread of sizes.
// Where much smaller shapes look up a level, its shapes are also filed in
// cells a quarter of their own (lookup cells, used only for that), so that a
// small shape among many large ones tests the few near it, not all those of a
// large cell.
// The cells are hashed into buckets with a counting sort, the shapes of a
// crowded bucket in order along x so that a shape is tested only against
// those that begin before it ends; every buffer is kept between steps, so
// steady motion allocates nothing, and the queries allocate nothing either.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/collision_shapes.hpp"

namespace engine::physics_detail {

inline constexpr int kGridLevels = 32;
inline constexpr int kGridMinLevel = -8;  // cells of 1/256

// The cell size of each level: powers of two from 2^kGridMinLevel up.
inline constexpr std::array<float, kGridLevels> kGridCellSizes = [] {
  std::array<float, kGridLevels> sizes{};
  float size = 1.0f;
  for (int i = 0; i < -kGridMinLevel; ++i) size *= 0.5f;
  for (float& s : sizes) {
    s = size;
    size *= 2.0f;
  }
  return sizes;
}();

class BroadPhase {
 public:
  // Files the listed proxies by their bounds (indexed by proxy id). Proxies
  // with bounds that are not finite meet nothing and are left out.
  void Build(const std::vector<collision::Bounds>& bounds, const std::vector<uint32_t>& live);

  // Calls onPair(a, b), a < b, once for every two filed proxies whose bounds
  // (as filed) overlap.
  template <typename OnPair>
  void FindPairs(const std::vector<collision::Bounds>& bounds, OnPair&& onPair) const;

  // Calls visit(id) once for every filed proxy whose bounds overlap `box`.
  template <typename Visit>
  void Query(const std::vector<collision::Bounds>& bounds, const collision::Bounds& box,
             Visit&& visit) const;

  // Calls visit(id) for the filed proxies in the cells the ray crosses, nearest
  // cells first in each level, up to the distance visit returns (it starts at
  // maxDistance); a proxy may be visited more than once.
  template <typename Visit>
  void QueryRay(const Ray& ray, float maxDistance, Visit&& visit) const;

  // True when the proxy was filed by the last Build.
  bool Filed(uint32_t id) const { return id < filed_.size() && filed_[id]; }

 private:
  static constexpr int kMinLevel = kGridMinLevel;
  static constexpr int kLevels = kGridLevels;
  static constexpr int32_t kCoordLimit = (1 << 18) - 1;
  static constexpr uint64_t kLookupCell = 1ull << 62;  // marks the key of a lookup cell
  static constexpr int kLookupDrop = 2;                // lookup cells are 2^-2 of the level's
  static constexpr uint32_t kOrderedBucket = 8;        // buckets above this size are ordered

  // The bounds travel with the entry, so that a cell's shapes are tested
  // without a jump per shape.
  struct Entry {
    uint64_t key;
    uint32_t proxy;
    collision::Bounds bounds;
  };
  struct CellRange {
    int32_t lo[3];
    int32_t hi[3];
  };

  static float CellSize(int level) { return kGridCellSizes[static_cast<size_t>(level)]; }
  static int LevelOf(const collision::Bounds& b) {
    const Vector3 size = b.max - b.min;
    const float extent = std::max({size.x, size.y, size.z});
    if (!(extent > 0.0f)) return 0;
    // Cells of 2^k with extent < 2^k <= 2 * extent.
    const int k = std::ilogb(extent) + 1;
    return std::clamp(k - kMinLevel, 0, kLevels - 1);
  }
  static int32_t Coord(float v, float inverseCell) {
    const float c = std::floor(v * inverseCell);
    return static_cast<int32_t>(std::clamp(c, -static_cast<float>(kCoordLimit), static_cast<float>(kCoordLimit)));
  }
  static CellRange RangeOf(const collision::Bounds& b, int level) {
    const float inverse = 1.0f / CellSize(level);  // a power of two: exact
    CellRange r;
    for (int axis = 0; axis < 3; ++axis) {
      r.lo[axis] = Coord(b.min[axis], inverse);
      r.hi[axis] = Coord(b.max[axis], inverse);
    }
    return r;
  }
  static uint64_t Key(int level, int32_t x, int32_t y, int32_t z) {
    constexpr uint64_t kMask = (1u << 19) - 1;
    return (static_cast<uint64_t>(x + kCoordLimit + 1) & kMask) |
           ((static_cast<uint64_t>(y + kCoordLimit + 1) & kMask) << 19) |
           ((static_cast<uint64_t>(z + kCoordLimit + 1) & kMask) << 38) |
           (static_cast<uint64_t>(level) << 57);
  }
  // The cell of `level` holding the point.
  static uint64_t KeyAt(int level, const Vector3& p) {
    const float inverse = 1.0f / CellSize(level);
    return Key(level, Coord(p.x, inverse), Coord(p.y, inverse), Coord(p.z, inverse));
  }
  uint32_t BucketOf(uint64_t key) const {
    key ^= key >> 31;
    key *= 0x9e3779b97f4a7c15ull;
    key ^= key >> 29;
    return static_cast<uint32_t>(key) & mask_;
  }
  // Field by field: an entry built whole and copied stalls on its own stores.
  void File(uint64_t key, uint32_t id, const collision::Bounds& b) {
    Entry& e = entries_.emplace_back();
    e.key = key;
    e.proxy = id;
    e.bounds = b;
  }
  static bool Before(const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.bounds.min.x < b.bounds.min.x;
  }
  // Calls f(entry) for each entry of the cell.
  template <typename F>
  void ForCell(uint64_t key, F&& f) const {
    const uint32_t bucket = BucketOf(key);
    for (uint32_t i = bucketStart_[bucket]; i < bucketStart_[bucket + 1]; ++i)
      if (sorted_[i].key == key) f(sorted_[i]);
  }
  // Calls visit(id) once for every proxy of `level` whose bounds overlap `box`.
  template <typename Visit>
  void ForFiled(const std::vector<collision::Bounds>& bounds, const collision::Bounds& box, int level,
                Visit&& visit) const;
  // The cell of `level` holding the low corner of the two bounds' common box:
  // the one cell that reports the two, however many they share.
  static uint64_t MeetingCell(int level, const collision::Bounds& a, const collision::Bounds& b) {
    return KeyAt(level, glm::max(a.min, b.min));
  }

  std::vector<Entry> entries_;
  std::vector<Entry> sorted_;
  std::vector<uint32_t> bucketStart_;
  uint32_t mask_ = 0;
  std::vector<uint8_t> filed_;        // by proxy id
  std::vector<uint8_t> level_;        // by proxy id
  std::vector<uint32_t> byLevel_;     // filed proxies, level by level
  std::array<uint32_t, kLevels + 1> levelStart_{};
  std::array<collision::Bounds, kLevels> levelBounds_{};
  uint32_t usedLevels_ = 0;           // bit per level that holds a proxy
  uint32_t lookupLevels_ = 0;         // bit per level also filed in lookup cells
};

inline void BroadPhase::Build(const std::vector<collision::Bounds>& bounds,
                              const std::vector<uint32_t>& live) {
  entries_.clear();
  byLevel_.clear();
  usedLevels_ = 0;
  if (filed_.size() < bounds.size()) {
    filed_.resize(bounds.size(), 0);
    level_.resize(bounds.size(), 0);
  }
  std::fill(filed_.begin(), filed_.end(), 0);
  levelStart_.fill(0);

  for (uint32_t id : live) {
    const collision::Bounds& b = bounds[id];
    if (!std::isfinite(b.min.x + b.min.y + b.min.z + b.max.x + b.max.y + b.max.z)) continue;
    const int level = LevelOf(b);
    filed_[id] = 1;
    level_[id] = static_cast<uint8_t>(level);
    if (!(usedLevels_ & (1u << level))) levelBounds_[static_cast<size_t>(level)] = b;
    levelBounds_[static_cast<size_t>(level)] = collision::Union(levelBounds_[static_cast<size_t>(level)], b);
    usedLevels_ |= 1u << level;
    ++levelStart_[static_cast<size_t>(level) + 1];
    const CellRange r = RangeOf(b, level);
    for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z)
      for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
        for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x) File(Key(level, x, y, z), id, b);
  }
  for (int level = 0; level < kLevels; ++level) levelStart_[static_cast<size_t>(level) + 1] += levelStart_[static_cast<size_t>(level)];
  byLevel_.resize(levelStart_[kLevels]);
  {
    std::array<uint32_t, kLevels> cursor;
    std::copy(levelStart_.begin(), levelStart_.begin() + kLevels, cursor.begin());
    for (uint32_t id : live)
      if (filed_[id]) byLevel_[cursor[level_[id]]++] = id;
  }
  // Lookup cells for the levels that shapes much smaller than theirs look up.
  lookupLevels_ = 0;
  for (int level = kLookupDrop + 1; level < kLevels; ++level)
    if ((usedLevels_ & (1u << level)) && (usedLevels_ & ((1u << (level - kLookupDrop)) - 1)))
      lookupLevels_ |= 1u << level;
  for (int level = 0; level < kLevels; ++level) {
    if (!(lookupLevels_ & (1u << level))) continue;
    const int fine = level - kLookupDrop;
    for (uint32_t k = levelStart_[static_cast<size_t>(level)]; k < levelStart_[static_cast<size_t>(level) + 1]; ++k) {
      const uint32_t id = byLevel_[k];
      const collision::Bounds& b = bounds[id];
      const CellRange r = RangeOf(b, fine);
      for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z)
        for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
          for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
            File(Key(fine, x, y, z) | kLookupCell, id, b);
    }
  }

  // Counting sort of the entries into hashed buckets.
  uint32_t bucketCount = 16;
  while (bucketCount < entries_.size() * 2) bucketCount <<= 1;
  mask_ = bucketCount - 1;
  bucketStart_.assign(bucketCount + 1, 0);
  for (const Entry& e : entries_) ++bucketStart_[BucketOf(e.key) + 1];
  for (uint32_t i = 1; i <= bucketCount; ++i) bucketStart_[i] += bucketStart_[i - 1];
  sorted_.resize(entries_.size());
  for (const Entry& e : entries_) {
    // bucketStart_[bucket] is used as the write cursor, then restored below.
    sorted_[bucketStart_[BucketOf(e.key)]++] = e;
  }
  for (uint32_t i = bucketCount; i > 0; --i) bucketStart_[i] = bucketStart_[i - 1];
  bucketStart_[0] = 0;
  // A crowded bucket goes cell by cell, each cell's shapes from low x to
  // high, so that a shape meets only those that begin before it ends; the
  // others hold too few for the order to pay.
  for (uint32_t bucket = 0; bucket < bucketCount; ++bucket) {
    const uint32_t begin = bucketStart_[bucket];
    const uint32_t end = bucketStart_[bucket + 1];
    if (end - begin > kOrderedBucket) std::sort(sorted_.begin() + begin, sorted_.begin() + end, Before);
  }
}

template <typename OnPair>
void BroadPhase::FindPairs(const std::vector<collision::Bounds>& bounds, OnPair&& onPair) const {
  // Within a level: the shapes sharing a cell.
  const uint32_t bucketCount = mask_ + 1;
  for (uint32_t bucket = 0; bucket < bucketCount && !sorted_.empty(); ++bucket) {
    const uint32_t begin = bucketStart_[bucket];
    const uint32_t end = bucketStart_[bucket + 1];
    for (uint32_t i = begin; i + 1 < end; ++i) {
      const Entry& ei = sorted_[i];
      if (ei.key & kLookupCell) continue;  // only looked up from below
      const collision::Bounds& bi = ei.bounds;
      const int level = static_cast<int>(ei.key >> 57);
      // In an ordered bucket the cell's later entries begin at or after this
      // one along x: the first that begins after it ends, ends the search.
      const bool ordered = end - begin > kOrderedBucket;
      for (uint32_t j = i + 1; j < end; ++j) {
        const Entry& ej = sorted_[j];
        if (ej.key != ei.key || ej.bounds.min.x > bi.max.x) {
          if (ordered) break;
          continue;
        }
        const collision::Bounds& bj = ej.bounds;
        if (!collision::BoundsOverlap(bi, bj)) continue;
        if (MeetingCell(level, bi, bj) != ei.key) continue;
        onPair(std::min(ei.proxy, ej.proxy), std::max(ei.proxy, ej.proxy));
      }
    }
  }
  // Across levels: each shape looks up the few cells it covers in every
  // coarser level (it is smaller than their cells), where the shapes are of a
  // size with those cells, so the candidates stay near the real neighbours.
  for (int level = 0; level + 1 < kLevels; ++level) {
    const uint32_t coarser = usedLevels_ & ~((2u << level) - 1);
    if (!(usedLevels_ & (1u << level)) || !coarser) continue;
    for (uint32_t k = levelStart_[static_cast<size_t>(level)]; k < levelStart_[static_cast<size_t>(level) + 1]; ++k) {
      const uint32_t small = byLevel_[k];
      const collision::Bounds& bs = bounds[small];
      for (int up = level + 1; up < kLevels; ++up) {
        if (!(coarser & (1u << up))) continue;
        if (!collision::BoundsOverlap(bs, levelBounds_[static_cast<size_t>(up)])) continue;
        // Through the lookup cells when this shape is small enough for them.
        const bool lookup = (lookupLevels_ & (1u << up)) && level < up - kLookupDrop;
        const int grid = lookup ? up - kLookupDrop : up;
        const uint64_t mark = lookup ? kLookupCell : 0;
        const CellRange r = RangeOf(bs, grid);
        for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z)
          for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x) {
              const uint64_t key = Key(grid, x, y, z) | mark;
              ForCell(key, [&](const Entry& e) {
                if (!collision::BoundsOverlap(bs, e.bounds)) return;
                if ((MeetingCell(grid, bs, e.bounds) | mark) != key) return;
                onPair(std::min(small, e.proxy), std::max(small, e.proxy));
              });
            }
      }
    }
  }
}

template <typename Visit>
void BroadPhase::ForFiled(const std::vector<collision::Bounds>& bounds, const collision::Bounds& box,
                          int level, Visit&& visit) const {
  const collision::Bounds& lb = levelBounds_[static_cast<size_t>(level)];
  if (!collision::BoundsOverlap(box, lb)) return;
  const uint32_t begin = levelStart_[static_cast<size_t>(level)];
  const uint32_t end = levelStart_[static_cast<size_t>(level) + 1];
  // Clipped to the level's shapes, a box far larger than them covers few cells.
  const collision::Bounds clipped{glm::max(box.min, lb.min), glm::min(box.max, lb.max)};
  const CellRange r = RangeOf(clipped, level);
  double cells = 1.0;
  for (int axis = 0; axis < 3; ++axis) cells *= static_cast<double>(r.hi[axis] - r.lo[axis] + 1);
  if (cells > static_cast<double>(end - begin)) {
    // Fewer shapes than cells: look at each shape instead.
    for (uint32_t k = begin; k < end; ++k)
      if (collision::BoundsOverlap(box, bounds[byLevel_[k]])) visit(byLevel_[k]);
    return;
  }
  for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z)
    for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
      for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x) {
        const uint64_t key = Key(level, x, y, z);
        ForCell(key, [&](const Entry& e) {
          if (!collision::BoundsOverlap(box, e.bounds)) return;
          if (MeetingCell(level, box, e.bounds) != key) return;
          visit(e.proxy);
        });
      }
}

template <typename Visit>
void BroadPhase::Query(const std::vector<collision::Bounds>& bounds, const collision::Bounds& box,
                       Visit&& visit) const {
  for (int level = 0; level < kLevels; ++level)
    if (usedLevels_ & (1u << level)) ForFiled(bounds, box, level, visit);
}

template <typename Visit>
void BroadPhase::QueryRay(const Ray& ray, float maxDistance, Visit&& visit) const {
  float reach = maxDistance;
  for (int level = 0; level < kLevels; ++level) {
    if (!(usedLevels_ & (1u << level))) continue;
    // The stretch of the ray inside the level's bounds.
    const collision::Bounds& lb = levelBounds_[static_cast<size_t>(level)];
    float enter = 0.0f;
    float exit = reach;
    for (int axis = 0; axis < 3 && enter <= exit; ++axis) {
      const float o = ray.origin[axis];
      const float d = ray.direction[axis];
      if (std::abs(d) < 1e-20f) {
        if (o < lb.min[axis] || o > lb.max[axis]) exit = -1.0f;
        continue;
      }
      float t1 = (lb.min[axis] - o) / d;
      float t2 = (lb.max[axis] - o) / d;
      if (t1 > t2) std::swap(t1, t2);
      enter = std::max(enter, t1);
      exit = std::min(exit, t2);
    }
    if (!(enter <= exit)) continue;
    // Walk the cells from the entry point, one boundary at a time.
    const float cell = CellSize(level);
    const float inverse = 1.0f / cell;
    const Vector3 start = ray.PointAt(enter);
    int32_t c[3];
    int32_t stepDir[3];
    float next[3];
    float delta[3];
    for (int axis = 0; axis < 3; ++axis) {
      c[axis] = Coord(start[axis], inverse);
      const float d = ray.direction[axis];
      if (d > 0.0f) {
        stepDir[axis] = 1;
        next[axis] = enter + ((static_cast<float>(c[axis]) + 1.0f) * cell - start[axis]) / d;
        delta[axis] = cell / d;
      } else if (d < 0.0f) {
        stepDir[axis] = -1;
        next[axis] = enter + (static_cast<float>(c[axis]) * cell - start[axis]) / d;
        delta[axis] = -cell / d;
      } else {
        stepDir[axis] = 0;
        next[axis] = std::numeric_limits<float>::infinity();
        delta[axis] = std::numeric_limits<float>::infinity();
      }
    }
    float cellEnter = enter;
    // A shape covers at most two cells a side, so a few cells past the level's
    // bounds end the walk whatever rounding does.
    for (int guard = 0; guard < (1 << 22); ++guard) {
      if (cellEnter > std::min(exit, reach)) break;
      ForCell(Key(level, c[0], c[1], c[2]), [&](const Entry& e) { reach = std::min(reach, visit(e.proxy)); });
      const int axis = next[0] < next[1] ? (next[0] < next[2] ? 0 : 2) : (next[1] < next[2] ? 1 : 2);
      cellEnter = next[axis];
      next[axis] += delta[axis];
      c[axis] += stepDir[axis];
      if (c[axis] < -kCoordLimit || c[axis] > kCoordLimit) break;
    }
  }
}

}  // namespace engine::physics_detail
