#pragma once
// The contact machinery shared by the 3D and 2D worlds: proxies for the
// registered colliders, the step that finds which pairs start and stop
// touching, and the delivery of the enter and exit calls.
//
// Rules: a pair counts when at least one of the two is a trigger and their
// shapes overlap (touching included). Colliders under the same body, or on the
// same object when neither has a body, never pair. A collider is registered
// only while it is enabled on an active object; leaving ends its contacts
// without any call, on both sides.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "broad_phase.hpp"
#include "contact_tracker.hpp"
#include "engine/component.hpp"
#include "engine/component_calls.hpp"
#include "engine/scene_object.hpp"

namespace engine::physics_detail {

inline constexpr uint32_t kNoProxy = 0xffffffffu;

template <typename ColliderT, typename ShapeT, typename BodyT>
class Scene {
 public:
  using ContactCall = void (Component::*)(ColliderT&);

  Scene(ContactCall enter, ContactCall exit, const char* enterName, const char* exitName)
      : enter_(enter), exit_(exit), enterName_(enterName), exitName_(exitName) {}

  uint32_t Add(ColliderT& collider) {
    uint32_t id;
    if (!free_.empty()) {
      id = free_.back();
      free_.pop_back();
    } else {
      id = static_cast<uint32_t>(proxies_.size());
      proxies_.push_back({});
      shapes_.emplace_back();
      bounds_.emplace_back();
      trigger_.push_back(0);
      livePosition_.push_back(kNoProxy);
    }
    Proxy& p = proxies_[id];
    p.collider = &collider;
    ++p.generation;
    p.sequence = nextSequence_++;
    livePosition_[id] = static_cast<uint32_t>(live_.size());
    live_.push_back(id);
    return id;
  }

  void Remove(uint32_t id) {
    if (id >= proxies_.size() || !proxies_[id].collider) return;
    proxies_[id].collider = nullptr;
    ++proxies_[id].generation;
    const uint32_t pos = livePosition_[id];
    const uint32_t moved = live_.back();
    live_[pos] = moved;
    livePosition_[moved] = pos;
    live_.pop_back();
    livePosition_[id] = kNoProxy;
    // The slot is reused only after the next step has dropped its contacts.
    pendingFree_.push_back(id);
  }

  void Step() {
    for (uint32_t id : live_) Refresh(id);
    contacts_.BeginStep();
    enters_.clear();
    exits_.clear();
    broad_.FindPairs(bounds_, live_, [this](uint32_t a, uint32_t b) {
      if (!trigger_[a] && !trigger_[b]) return;
      if (!collision::Overlaps(shapes_[a], shapes_[b])) return;
      if (!contacts_.Contains(a, b) && SharesBody(a, b)) return;
      if (contacts_.Touch(a, b)) enters_.push_back(EventFor(a, b));
    });
    contacts_.EndStep([this](uint32_t id) { return proxies_[id].collider != nullptr; },
                      [this](uint32_t a, uint32_t b, bool bothLive) {
                        if (bothLive) exits_.push_back(EventFor(a, b));
                      });
    free_.insert(free_.end(), pendingFree_.begin(), pendingFree_.end());
    pendingFree_.clear();
    // Exits first, so that leaving one volume and entering another in the same
    // step ends inside the new one.
    for (const Event& e : exits_) Deliver(e, exit_, exitName_);
    for (const Event& e : enters_) Deliver(e, enter_, enterName_);
  }

  // The shape of a registered collider as it stands now.
  const ShapeT& CurrentShape(uint32_t id) {
    Refresh(id);
    return shapes_[id];
  }

  const std::vector<uint32_t>& Live() const { return live_; }
  ColliderT* ColliderOf(uint32_t id) const { return proxies_[id].collider; }
  uint64_t SequenceOf(uint32_t id) const { return proxies_[id].sequence; }
  size_t ContactCount() const { return contacts_.Count(); }
  bool Touching(uint32_t a, uint32_t b) const {
    if (a == kNoProxy || b == kNoProxy || a == b) return false;
    return contacts_.Contains(std::min(a, b), std::max(a, b));
  }

 private:
  struct Proxy {
    ColliderT* collider = nullptr;
    uint32_t generation = 0;
    uint64_t sequence = 0;
  };
  struct Event {
    uint32_t a, b;
    uint32_t generationA, generationB;
  };

  void Refresh(uint32_t id) {
    ColliderT& c = *proxies_[id].collider;
    shapes_[id] = c.ShapeFrom(c.transform().LocalToWorldMatrix());
    bounds_[id] = collision::BoundsOf(shapes_[id]);
    trigger_[id] = c.IsTrigger() ? 1 : 0;
  }

  Event EventFor(uint32_t a, uint32_t b) const {
    return {a, b, proxies_[a].generation, proxies_[b].generation};
  }

  bool SharesBody(uint32_t a, uint32_t b) const {
    SceneObject& oa = proxies_[a].collider->sceneObject();
    SceneObject& ob = proxies_[b].collider->sceneObject();
    BodyT* ba = oa.template GetComponentInParent<BodyT>().Get();
    BodyT* bb = ob.template GetComponentInParent<BodyT>().Get();
    if (ba || bb) return ba == bb;
    return &oa == &ob;
  }

  bool Valid(uint32_t id, uint32_t generation) const {
    return proxies_[id].collider && proxies_[id].generation == generation;
  }
  bool Valid(const Event& e) const { return Valid(e.a, e.generationA) && Valid(e.b, e.generationB); }

  // Each side's own object hears of the other, then the nearest object at or
  // above it carrying a body, if that is another object.
  void Deliver(const Event& e, ContactCall call, const char* name) {
    for (int side = 0; side < 2; ++side) {
      if (!Valid(e)) return;
      ColliderT& self = *proxies_[side == 0 ? e.a : e.b].collider;
      ColliderT& other = *proxies_[side == 0 ? e.b : e.a].collider;
      SceneObject& own = self.sceneObject();
      BodyT* body = own.template GetComponentInParent<BodyT>().Get();
      CallOnComponents(own, name, [&](Component& c) {
        if (Valid(e)) (c.*call)(other);
      });
      if (body && &body->sceneObject() != &own && Valid(e)) {
        CallOnComponents(body->sceneObject(), name, [&](Component& c) {
          if (Valid(e)) (c.*call)(other);
        });
      }
    }
  }

  ContactCall enter_;
  ContactCall exit_;
  const char* enterName_;
  const char* exitName_;

  std::vector<Proxy> proxies_;
  std::vector<ShapeT> shapes_;
  std::vector<collision::Bounds> bounds_;
  std::vector<uint8_t> trigger_;
  std::vector<uint32_t> livePosition_;
  std::vector<uint32_t> live_;
  std::vector<uint32_t> free_;
  std::vector<uint32_t> pendingFree_;
  uint64_t nextSequence_ = 1;

  BroadPhase broad_;
  ContactTracker contacts_;
  std::vector<Event> enters_;
  std::vector<Event> exits_;
};

}  // namespace engine::physics_detail
