#pragma once
// A first-in, first-out queue in one ring of storage that only grows: taking
// from the front and adding at the back, as an object pool does frame after
// frame, allocates nothing once the ring holds the most the queue has held.

#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

template <typename T>
class RingQueue {
 public:
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  T& front() { return ring_[head_]; }
  const T& front() const { return ring_[head_]; }

  void pop_front() {
    ring_[head_] = T();  // lets go of what it held
    head_ = (head_ + 1) % ring_.size();
    --size_;
  }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == ring_.size()) Grow();
    T& slot = ring_[(head_ + size_) % ring_.size()];
    slot = T(std::forward<Args>(args)...);
    ++size_;
    return slot;
  }

 private:
  // Twice the room, the queue laid out from the start again.
  void Grow() {
    std::vector<T> bigger(ring_.empty() ? 8 : ring_.size() * 2);
    for (size_t i = 0; i < size_; ++i) bigger[i] = std::move(ring_[(head_ + i) % ring_.size()]);
    ring_ = std::move(bigger);
    head_ = 0;
  }

  std::vector<T> ring_;
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace engine
