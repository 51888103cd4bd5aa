#pragma once
// The pairs the broad phase has found, kept from step to step with their
// contact state: a pair is made when the fattened boxes of two proxies that
// may meet first overlap, and lives until those boxes part (or a proxy
// leaves). A step tests again only the pairs whose shapes have changed; the
// others keep touching or not touching as they were.
//
// Pairs are kept in one dense array, walked by the step, and every proxy
// threads a list through the pairs it is in, so that making, finding and
// removing a pair costs a few index writes and no hashing: whoever makes
// pairs for a proxy first marks its partners (ForEachPartner) and skips them.
// All of it reuses its storage, so steady motion allocates nothing.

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

  // Room for the lists of proxies 0..count-1 (a new proxy's list is empty).
  void SetProxyCount(size_t count) { first_.resize(count, kMissing); }

  // The index of the pair (a < b), or kMissing.
  uint32_t Find(uint32_t a, uint32_t b) const {
    for (uint32_t i = first_[a]; i != kMissing; i = links_[i].next[SideOf(i, a)])
      if (pairs_[i].b == b) return i;
    return kMissing;
  }

  // Calls visit(other) for every proxy paired with `proxy`.
  template <typename Visit>
  void ForEachPartner(uint32_t proxy, Visit&& visit) const {
    for (uint32_t i = first_[proxy]; i != kMissing;) {
      const int side = SideOf(i, proxy);
      visit(side == 0 ? pairs_[i].b : pairs_[i].a);
      i = links_[i].next[side];
    }
  }

  // Adds the pair (a < b), which must not be there yet.
  void Add(uint32_t a, uint32_t b) {
    const uint32_t index = static_cast<uint32_t>(pairs_.size());
    pairs_.push_back({a, b, false, false});
    links_.push_back({});
    Link(index, 0, a);
    Link(index, 1, b);
  }

  // Removes the pair at `index`; the last pair takes its index.
  void RemoveAt(uint32_t index) {
    Unlink(index, 0);
    Unlink(index, 1);
    const uint32_t last = static_cast<uint32_t>(pairs_.size() - 1);
    if (index != last) {
      // Whatever pointed at the last pair now points at `index`.
      for (int side = 0; side < 2; ++side) {
        const uint32_t proxy = side == 0 ? pairs_[last].a : pairs_[last].b;
        const Links& l = links_[last];
        if (l.previous[side] == kMissing) {
          first_[proxy] = index;
        } else {
          links_[l.previous[side]].next[SideOf(l.previous[side], proxy)] = index;
        }
        if (l.next[side] != kMissing) links_[l.next[side]].previous[SideOf(l.next[side], proxy)] = index;
      }
      pairs_[index] = pairs_[last];
      links_[index] = links_[last];
    }
    pairs_.pop_back();
    links_.pop_back();
  }

  std::vector<ProxyPair>& Pairs() { return pairs_; }
  const std::vector<ProxyPair>& Pairs() const { return pairs_; }

 private:
  // The pair's place in the lists of its two proxies: side 0 is a's, side 1 b's.
  struct Links {
    uint32_t next[2] = {kMissing, kMissing};
    uint32_t previous[2] = {kMissing, kMissing};
  };

  // Which side of pair i `proxy` is (a pair never has one proxy on both).
  int SideOf(uint32_t i, uint32_t proxy) const { return pairs_[i].a == proxy ? 0 : 1; }

  void Link(uint32_t index, int side, uint32_t proxy) {
    const uint32_t head = first_[proxy];
    links_[index].next[side] = head;
    if (head != kMissing) links_[head].previous[SideOf(head, proxy)] = index;
    first_[proxy] = index;
  }
  void Unlink(uint32_t index, int side) {
    const uint32_t proxy = side == 0 ? pairs_[index].a : pairs_[index].b;
    const Links& l = links_[index];
    if (l.previous[side] == kMissing) {
      first_[proxy] = l.next[side];
    } else {
      links_[l.previous[side]].next[SideOf(l.previous[side], proxy)] = l.next[side];
    }
    if (l.next[side] != kMissing) links_[l.next[side]].previous[SideOf(l.next[side], proxy)] = l.previous[side];
  }

  std::vector<ProxyPair> pairs_;
  std::vector<Links> links_;     // by pair, beside pairs_
  std::vector<uint32_t> first_;  // by proxy: the first pair of its list
};

}  // namespace engine::physics_detail
