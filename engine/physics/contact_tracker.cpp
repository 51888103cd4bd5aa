#include "contact_tracker.hpp"

namespace engine::physics_detail {

uint32_t ContactTracker::FindSlot(uint64_t key) const {
  if (slots_.empty()) return kNone;
  for (uint32_t s = Home(key);; s = (s + 1) & mask_) {
    if (slots_[s].index == kNone) return kNone;
    if (slots_[s].key == key) return s;
  }
}

bool ContactTracker::Touch(uint32_t a, uint32_t b) {
  const uint64_t key = Key(a, b);
  if ((contacts_.size() + 1) * 2 > slots_.size()) Grow();
  uint32_t s = Home(key);
  for (; slots_[s].index != kNone; s = (s + 1) & mask_) {
    if (slots_[s].key == key) {
      contacts_[slots_[s].index].stamp = stamp_;
      return false;
    }
  }
  slots_[s] = {key, static_cast<uint32_t>(contacts_.size())};
  contacts_.push_back({a, b, stamp_});
  return true;
}

void ContactTracker::Grow() {
  const size_t size = slots_.empty() ? 64 : slots_.size() * 2;
  slots_.assign(size, Slot{0, kNone});
  mask_ = static_cast<uint32_t>(size - 1);
  for (uint32_t i = 0; i < contacts_.size(); ++i) {
    const uint64_t key = Key(contacts_[i].a, contacts_[i].b);
    uint32_t s = Home(key);
    while (slots_[s].index != kNone) s = (s + 1) & mask_;
    slots_[s] = {key, i};
  }
}

void ContactTracker::EraseSlot(uint32_t slot) {
  // Backward-shift deletion keeps every probe chain unbroken without tombstones.
  uint32_t hole = slot;
  for (uint32_t next = (hole + 1) & mask_; slots_[next].index != kNone;
       next = (next + 1) & mask_) {
    const uint32_t home = Home(slots_[next].key);
    // The entry may move into the hole unless its home lies cyclically in (hole, next].
    const bool homeBetween =
        hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
    if (homeBetween) continue;
    slots_[hole] = slots_[next];
    hole = next;
  }
  slots_[hole].index = kNone;
}

void ContactTracker::RemoveContact(size_t index) {
  const Contact gone = contacts_[index];
  EraseSlot(FindSlot(Key(gone.a, gone.b)));
  const size_t last = contacts_.size() - 1;
  if (index != last) {
    contacts_[index] = contacts_[last];
    slots_[FindSlot(Key(contacts_[index].a, contacts_[index].b))].index =
        static_cast<uint32_t>(index);
  }
  contacts_.pop_back();
}

}  // namespace engine::physics_detail
