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
    for (uint32_t end = first_[a]; end != kMissing; end = links_[end].next)
      if (pairs_[end >> 1].b == b) return end >> 1;
    return kMissing;
  }

  // Calls visit(other) for every proxy paired with `proxy`.
  template <typename Visit>
  void ForEachPartner(uint32_t proxy, Visit&& visit) const {
    for (uint32_t end = first_[proxy]; end != kMissing; end = links_[end].next) {
      const ProxyPair& q = pairs_[end >> 1];
      visit((end & 1) ? q.a : q.b);
    }
  }

  // Adds the pair (a < b), which must not be there yet.
  void Add(uint32_t a, uint32_t b) {
    const uint32_t index = static_cast<uint32_t>(pairs_.size());
    pairs_.push_back({a, b, false, false});
    links_.emplace_back();
    links_.emplace_back();
    Link(2 * index, a);
    Link(2 * index + 1, b);
  }

  // Removes the pair at `index`; the last pair takes its index.
  void RemoveAt(uint32_t index) {
    Unlink(2 * index, pairs_[index].a);
    Unlink(2 * index + 1, pairs_[index].b);
    const uint32_t last = static_cast<uint32_t>(pairs_.size() - 1);
    if (index != last) {
      // Whatever pointed at the last pair's ends now points at `index`'s.
      Move(2 * last, 2 * index, pairs_[last].a);
      Move(2 * last + 1, 2 * index + 1, pairs_[last].b);
      pairs_[index] = pairs_[last];
    }
    pairs_.pop_back();
    links_.pop_back();
    links_.pop_back();
  }

  std::vector<ProxyPair>& Pairs() { return pairs_; }
  const std::vector<ProxyPair>& Pairs() const { return pairs_; }

 private:
  // A pair has two ends, 2 * index for its a and 2 * index + 1 for its b,
  // each on the list of its own proxy.
  struct Neighbours {
    uint32_t next = kMissing;
    uint32_t previous = kMissing;
  };

  void Link(uint32_t end, uint32_t proxy) {
    const uint32_t head = first_[proxy];
    links_[end] = {head, kMissing};
    if (head != kMissing) links_[head].previous = end;
    first_[proxy] = end;
  }
  void Unlink(uint32_t end, uint32_t proxy) {
    const Neighbours l = links_[end];
    if (l.previous == kMissing) {
      first_[proxy] = l.next;
    } else {
      links_[l.previous].next = l.next;
    }
    if (l.next != kMissing) links_[l.next].previous = l.previous;
  }
  void Move(uint32_t from, uint32_t to, uint32_t proxy) {
    const Neighbours l = links_[from];
    if (l.previous == kMissing) {
      first_[proxy] = to;
    } else {
      links_[l.previous].next = to;
    }
    if (l.next != kMissing) links_[l.next].previous = to;
    links_[to] = l;
  }

  std::vector<ProxyPair> pairs_;
  std::vector<Neighbours> links_;     // by pair end, beside pairs_
  std::vector<uint32_t> first_;  // by proxy: the first pair of its list
};

}  // namespace engine::physics_detail
