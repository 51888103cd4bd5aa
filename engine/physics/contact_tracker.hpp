#pragma once
// The set of touching proxy pairs from one step to the next. Each step marks
// the pairs it finds; the ones not marked have ended. An open-addressing table
// (linear probing, deletion by backward shift) maps a pair to its contact, so
// steady motion allocates nothing once the table has reached its size.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::physics_detail {

class ContactTracker {
 public:
  struct Contact {
    uint32_t a;
    uint32_t b;
    uint32_t stamp;
  };

  void BeginStep() { ++stamp_; }

  // Marks the pair (a < b) as touching in this step; true when it was not before.
  bool Touch(uint32_t a, uint32_t b);
  // Marks the pair as still touching when it was touching before; false when new.
  bool Keep(uint32_t a, uint32_t b) {
    const uint32_t s = FindSlot(Key(a, b));
    if (s == kNone) return false;
    contacts_[slots_[s].index].stamp = stamp_;
    return true;
  }

  // Drops every pair not marked in this step and every pair of a proxy that
  // `isLive` rejects; onEnded(a, b, bothLive) runs for each dropped pair.
  template <typename IsLive, typename OnEnded>
  void EndStep(IsLive&& isLive, OnEnded&& onEnded);

  size_t Count() const { return contacts_.size(); }
  bool Contains(uint32_t a, uint32_t b) const { return FindSlot(Key(a, b)) != kNone; }

 private:
  static constexpr uint32_t kNone = 0xffffffffu;
  struct Slot {
    uint64_t key;
    uint32_t index;  // into contacts_, or kNone when the slot is empty
  };

  static uint64_t Key(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }
  uint32_t Home(uint64_t key) const {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return static_cast<uint32_t>(key) & mask_;
  }
  uint32_t FindSlot(uint64_t key) const;
  void EraseSlot(uint32_t slot);
  void Grow();
  void RemoveContact(size_t index);

  std::vector<Slot> slots_;
  uint32_t mask_ = 0;
  std::vector<Contact> contacts_;
  uint32_t stamp_ = 0;
};

template <typename IsLive, typename OnEnded>
void ContactTracker::EndStep(IsLive&& isLive, OnEnded&& onEnded) {
  for (size_t i = 0; i < contacts_.size();) {
    const Contact c = contacts_[i];
    const bool bothLive = isLive(c.a) && isLive(c.b);
    if (c.stamp == stamp_ && bothLive) {
      ++i;
      continue;
    }
    RemoveContact(i);  // the last contact moves into i
    onEnded(c.a, c.b, bothLive);
  }
}

}  // namespace engine::physics_detail
