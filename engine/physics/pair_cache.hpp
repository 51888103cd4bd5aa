#pragma once
// The pairs the broad phase has found, kept from step to step with their
// contact state: a pair is made when the fattened boxes of two proxies that
// may meet first overlap, and lives until those boxes part (or a proxy
// leaves). A step tests again only the pairs whose shapes have changed; the
// others keep touching or not touching as they were. Pairs are kept in one
// array, looked up through an open-addressed table of their keys; both reuse
// their storage, so steady motion allocates nothing.

#include <cstdint>
#include <vector>

namespace engine::physics_detail {

struct ProxyPair {
  uint32_t a, b;  // a < b
  bool touching = false;
  bool tested = false;  // the narrow phase has looked at it since it was made
};

class PairCache {
 public:
  static constexpr uint32_t kMissing = 0xffffffffu;

  // The index of the pair (a < b), or kMissing.
  uint32_t Find(uint32_t a, uint32_t b) const {
    if (table_.empty()) return kMissing;
    const uint64_t key = Key(a, b);
    for (uint32_t slot = SlotOf(key);; slot = (slot + 1) & mask_) {
      const uint32_t index = table_[slot];
      if (index == kMissing) return kMissing;
      if (Key(pairs_[index].a, pairs_[index].b) == key) return index;
    }
  }

  // Adds the pair (a < b) if it is not there yet.
  void Add(uint32_t a, uint32_t b) {
    if ((pairs_.size() + 1) * 2 > table_.size()) Grow();
    // One walk along the probe chain: the pair, or the empty slot it goes in.
    const uint64_t key = Key(a, b);
    uint32_t slot = SlotOf(key);
    for (uint32_t index; (index = table_[slot]) != kMissing; slot = (slot + 1) & mask_)
      if (Key(pairs_[index].a, pairs_[index].b) == key) return;
    pairs_.push_back({a, b, false, false});
    table_[slot] = static_cast<uint32_t>(pairs_.size() - 1);
  }

  // Removes the pair at `index`; the last pair takes its index.
  void RemoveAt(uint32_t index) {
    Unplace(index);
    const uint32_t last = static_cast<uint32_t>(pairs_.size() - 1);
    if (index != last) {
      // The last pair keeps its slot; the slot now names the index it moves to.
      uint32_t slot = SlotOf(Key(pairs_[last].a, pairs_[last].b));
      while (table_[slot] != last) slot = (slot + 1) & mask_;
      table_[slot] = index;
      pairs_[index] = pairs_[last];
    }
    pairs_.pop_back();
  }

  std::vector<ProxyPair>& Pairs() { return pairs_; }
  const std::vector<ProxyPair>& Pairs() const { return pairs_; }

 private:
  static uint64_t Key(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }
  uint32_t SlotOf(uint64_t key) const {
    key ^= key >> 29;
    key *= 0xbf58476d1ce4e5b9ull;
    key ^= key >> 32;
    return static_cast<uint32_t>(key) & mask_;
  }
  void Place(uint32_t index) {
    uint32_t slot = SlotOf(Key(pairs_[index].a, pairs_[index].b));
    while (table_[slot] != kMissing) slot = (slot + 1) & mask_;
    table_[slot] = index;
  }
  // Empties the pair's slot and moves up the entries after it that would no
  // longer be reached across the gap.
  void Unplace(uint32_t index) {
    uint32_t slot = SlotOf(Key(pairs_[index].a, pairs_[index].b));
    while (table_[slot] != index) slot = (slot + 1) & mask_;
    uint32_t gap = slot;
    for (uint32_t next = (gap + 1) & mask_; table_[next] != kMissing; next = (next + 1) & mask_) {
      const uint32_t home = SlotOf(Key(pairs_[table_[next]].a, pairs_[table_[next]].b));
      // The entry may move to the gap when its home is not in (gap, next].
      const bool reachable = gap <= next ? (home > gap && home <= next) : (home > gap || home <= next);
      if (reachable) continue;
      table_[gap] = table_[next];
      gap = next;
    }
    table_[gap] = kMissing;
  }
  void Grow() {
    const size_t size = table_.empty() ? 64 : table_.size() * 2;
    table_.assign(size, kMissing);
    mask_ = static_cast<uint32_t>(size - 1);
    for (uint32_t i = 0; i < pairs_.size(); ++i) Place(i);
  }

  std::vector<ProxyPair> pairs_;
  std::vector<uint32_t> table_;
  uint32_t mask_ = 0;
};

}  // namespace engine::physics_detail
