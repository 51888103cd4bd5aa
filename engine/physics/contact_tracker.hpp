#pragma once
// The set of touching proxy pairs from one step to the next. Each step lists
// the pairs it finds; sorted, they are compared in one pass with the last
// step's sorted list, so that the pairs that start, go on and end come out
// without a lookup per pair. Every buffer is kept: steady motion allocates
// nothing once they have reached their size.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::physics_detail {

class ContactTracker {
 public:
  void BeginStep() { found_.clear(); }

  // The pair (a < b) touches in this step; `time` goes with it to onStarted.
  void Found(uint32_t a, uint32_t b, float time) { found_.push_back({Key(a, b), time}); }

  // Compares this step's pairs with the last step's. onStarted(a, b, time)
  // runs for each new pair and returns false when the pair is not to count;
  // onEnded(a, b, bothLive) runs for each pair that has ended, `isLive`
  // telling whether its proxies are still registered.
  template <typename IsLive, typename OnStarted, typename OnEnded>
  void EndStep(IsLive&& isLive, OnStarted&& onStarted, OnEnded&& onEnded);

  size_t Count() const { return touching_.size(); }
  bool Contains(uint32_t a, uint32_t b) const {
    return std::binary_search(touching_.begin(), touching_.end(), Key(a, b));
  }

 private:
  struct Pair {
    uint64_t key;
    float time;
  };
  static uint64_t Key(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }
  static uint32_t First(uint64_t key) { return static_cast<uint32_t>(key >> 32); }
  static uint32_t Second(uint64_t key) { return static_cast<uint32_t>(key); }
  void SortFound();

  std::vector<Pair> found_;
  std::vector<Pair> scratch_;
  std::vector<uint64_t> touching_;  // sorted
  std::vector<uint64_t> next_;
};

template <typename IsLive, typename OnStarted, typename OnEnded>
void ContactTracker::EndStep(IsLive&& isLive, OnStarted&& onStarted, OnEnded&& onEnded) {
  SortFound();
  next_.clear();
  size_t i = 0, j = 0;
  while (i < found_.size() || j < touching_.size()) {
    if (j == touching_.size() || (i < found_.size() && found_[i].key < touching_[j])) {
      const Pair& f = found_[i++];
      if (onStarted(First(f.key), Second(f.key), f.time)) next_.push_back(f.key);
    } else if (i == found_.size() || touching_[j] < found_[i].key) {
      const uint64_t key = touching_[j++];
      onEnded(First(key), Second(key), isLive(First(key)) && isLive(Second(key)));
    } else {
      next_.push_back(touching_[j]);
      ++i;
      ++j;
    }
  }
  touching_.swap(next_);
}

}  // namespace engine::physics_detail
