#pragma once
// The contact machinery shared by the 3D and 2D worlds: proxies for the
// registered colliders, the step that finds which pairs start and stop
// touching, the delivery of the enter and exit calls, and the queries.
//
// Rules: a pair counts when at least one of the two is a trigger and their
// shapes overlap (touching included); a continuous collider counts with the
// whole of its path since the last step. Colliders under the same body, or on
// the same object when neither has a body, never pair. A collider is
// registered only while it is enabled on an active object; leaving ends its
// contacts without any call, on both sides.
//
// Caches. Each proxy keeps its world shape and the stamp of the transforms it
// was made from (see Transform::WorldChangeStamp); a step remakes only the
// shapes whose stamp moved. The body above each collider is kept too, and
// looked up again when a body comes or goes, or, for the colliders whose stamp
// moved, when a parent has changed anywhere. Queries read
// the grid of the last step and test anything moved or added since at its
// current placement: they write nothing.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "broad_phase.hpp"
#include "contact_tracker.hpp"
#include "engine/component.hpp"
#include "engine/component_calls.hpp"
#include "engine/ref.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"

namespace engine::physics_detail {

inline constexpr uint32_t kNoProxy = 0xffffffffu;

// Moves whenever a rigid body (3D or 2D) comes or goes.
inline thread_local uint64_t g_bodyClock = 0;

// ReceiverT: the interface of the components that hear this scene's contacts.
template <typename ColliderT, typename ShapeT, typename BodyT, typename ReceiverT>
class Scene {
 public:
  using ContactCall = void (ReceiverT::*)(ColliderT&);

  Scene(ContactCall enter, ContactCall exit, const char* enterName, const char* exitName)
      : enter_(enter), exit_(exit), enterName_(enterName), exitName_(exitName) {}

  uint32_t Add(ColliderT& collider) {
    uint32_t id;
    if (!free_.empty()) {
      id = free_.back();
      free_.pop_back();
    } else {
      id = static_cast<uint32_t>(proxies_.size());
      proxies_.emplace_back();
      shapes_.emplace_back();
      previous_.emplace_back();
      bounds_.emplace_back();
      flags_.push_back(0);
      livePosition_.push_back(kNoProxy);
    }
    Proxy& p = proxies_[id];
    p.collider = &collider;
    ++p.generation;
    p.sequence = nextSequence_++;
    FindBody(id);
    Refresh(id);
    flags_[id] = 0;  // no earlier pose to sweep from
    livePosition_[id] = static_cast<uint32_t>(live_.size());
    live_.push_back(id);
    ++addedSinceBuild_;
    return id;
  }

  void Remove(uint32_t id) {
    if (id >= proxies_.size() || !proxies_[id].collider) return;
    proxies_[id].collider = nullptr;
    proxies_[id].body = nullptr;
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
    // A body coming or going may be above any collider; a parent changing
    // moves the stamps of every collider below it, so only those look again.
    const bool bodiesChanged = g_bodyClock != bodiesSeen_;
    const bool parentsChanged = Transform::HierarchyClock() != hierarchySeen_;
    bodiesSeen_ = g_bodyClock;
    hierarchySeen_ = Transform::HierarchyClock();
    if (bodiesChanged)
      for (uint32_t id : live_) FindBody(id);
    for (uint32_t id : live_) {
      const ColliderT& c = *proxies_[id].collider;
      uint8_t flags = flags_[id] & kHasPrevious;
      if (StampOf(id) != proxies_[id].stamp) {
        if (parentsChanged && !bodiesChanged) FindBody(id);
        Refresh(id);
        // Only a continuous collider that was here last step and has moved sweeps.
        if (c.IsContinuous() && (flags & kHasPrevious)) flags |= kSweeping;
      }
      if (c.IsTrigger()) flags |= kTrigger;
      bounds_[id] = (flags & kSweeping) ? collision::SweptBounds(previous_[id], shapes_[id])
                                        : collision::BoundsOf(shapes_[id]);
      flags_[id] = flags;
    }
    broad_.Build(bounds_, live_);
    builtClock_ = Transform::ChangeClock();
    addedSinceBuild_ = 0;

    contacts_.BeginStep();
    enters_.clear();
    exits_.clear();
    broad_.FindPairs(bounds_, [this](uint32_t a, uint32_t b) {
      if (!((flags_[a] | flags_[b]) & kTrigger)) return;
      float time = 1.0f;
      if (Meet(a, b, time)) contacts_.Found(a, b, time);
    });
    contacts_.EndStep([this](uint32_t id) { return proxies_[id].collider != nullptr; },
                      [this](uint32_t a, uint32_t b, float time) {
                        // A pair already touching goes on even if the two now share a body.
                        if (SharesBody(a, b)) return false;
                        enters_.push_back(EventFor(a, b, time));
                        return true;
                      },
                      [this](uint32_t a, uint32_t b, bool bothLive) {
                        if (bothLive) exits_.push_back(EventFor(a, b, 1.0f));
                      });
    free_.insert(free_.end(), pendingFree_.begin(), pendingFree_.end());
    pendingFree_.clear();
    // This step's poses are where the next sweeps start.
    for (uint32_t id : live_) {
      if (!proxies_[id].collider->IsContinuous()) {
        flags_[id] &= static_cast<uint8_t>(~kHasPrevious);
        continue;
      }
      previous_[id] = shapes_[id];
      flags_[id] |= kHasPrevious;
    }
    // Whatever the grid's order: the first touch along a sweep first, then by
    // the order the colliders were enabled in.
    std::sort(enters_.begin(), enters_.end());
    std::sort(exits_.begin(), exits_.end());
    // Exits first, so that leaving one volume and entering another in the same
    // step ends inside the new one.
    for (const Event& e : exits_) Deliver(e, exit_, exitName_);
    for (const Event& e : enters_) Deliver(e, enter_, enterName_);
  }

  // Calls visit(id, shape) once for every registered collider whose bounds at
  // its current placement overlap `box`.
  template <typename Visit>
  void Query(const collision::Bounds& box, Visit&& visit) const {
    const bool changed = Transform::ChangeClock() != builtClock_;
    broad_.Query(bounds_, box, [&](uint32_t id) {
      if (!proxies_[id].collider || (changed && StampOf(id) != proxies_[id].stamp)) return;
      visit(id, shapes_[id]);
    });
    ForEachChanged(changed, [&](uint32_t id, const ShapeT& shape) {
      if (collision::BoundsOverlap(box, collision::BoundsOf(shape))) visit(id, shape);
    });
  }

  // Calls visit(id, shape) for the registered colliders the ray may meet,
  // within the distance visit returns (starting at maxDistance).
  template <typename Visit>
  void QueryRay(const Ray& ray, float maxDistance, Visit&& visit) const {
    const bool changed = Transform::ChangeClock() != builtClock_;
    float reach = maxDistance;
    broad_.QueryRay(ray, maxDistance, [&](uint32_t id) {
      if (!proxies_[id].collider || (changed && StampOf(id) != proxies_[id].stamp)) return reach;
      reach = visit(id, shapes_[id]);
      return reach;
    });
    ForEachChanged(changed, [&](uint32_t id, const ShapeT& shape) { reach = visit(id, shape); });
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
  static constexpr uint8_t kTrigger = 1;
  static constexpr uint8_t kHasPrevious = 2;  // previous_ holds the last step's pose
  static constexpr uint8_t kSweeping = 4;     // this step tests the path since then

  struct Proxy {
    ColliderT* collider = nullptr;
    Ref<BodyT> body;
    uint32_t generation = 0;
    uint64_t sequence = 0;
    uint64_t stamp = 0;  // of the transforms and settings shapes_ was made from
  };
  struct Event {
    float time;
    uint64_t first, second;  // the two sequences, lower first
    uint32_t a, b;
    uint32_t generationA, generationB;
    bool operator<(const Event& o) const {
      if (time != o.time) return time < o.time;
      if (first != o.first) return first < o.first;
      return second < o.second;
    }
  };

  uint64_t StampOf(uint32_t id) const {
    const ColliderT& c = *proxies_[id].collider;
    return std::max(c.ChangeStamp(), c.transform().WorldChangeStamp());
  }

  void FindBody(uint32_t id) {
    proxies_[id].body = proxies_[id].collider->sceneObject().template GetComponentInParent<BodyT>();
  }

  void Refresh(uint32_t id) {
    const ColliderT& c = *proxies_[id].collider;
    shapes_[id] = c.ShapeFrom(c.transform().LocalToWorldMatrix());
    proxies_[id].stamp = StampOf(id);
  }

  // Moved, reshaped or added since the grid was built: visit(id, current shape).
  template <typename Visit>
  void ForEachChanged(bool changed, Visit&& visit) const {
    if (!changed && addedSinceBuild_ == 0) return;
    for (uint32_t id : live_) {
      const bool stale = changed && StampOf(id) != proxies_[id].stamp;
      if (!stale && broad_.Filed(id)) continue;
      if (!stale) {
        visit(id, shapes_[id]);  // added since, where it was added
        continue;
      }
      const ColliderT& c = *proxies_[id].collider;
      visit(id, c.ShapeFrom(c.transform().LocalToWorldMatrix()));
    }
  }

  bool Meet(uint32_t a, uint32_t b, float& time) const {
    const bool sweepA = flags_[a] & kSweeping;
    const bool sweepB = flags_[b] & kSweeping;
    if (sweepA && sweepB)
      return collision::SweptOverlap(previous_[a], shapes_[a], previous_[b], shapes_[b], time);
    if (sweepA) return collision::SweptOverlap(previous_[a], shapes_[a], shapes_[b], time);
    if (sweepB) return collision::SweptOverlap(previous_[b], shapes_[b], shapes_[a], time);
    return collision::Overlaps(shapes_[a], shapes_[b]);
  }

  Event EventFor(uint32_t a, uint32_t b, float time) const {
    const uint64_t sa = proxies_[a].sequence, sb = proxies_[b].sequence;
    return {time, std::min(sa, sb), std::max(sa, sb), a, b, proxies_[a].generation, proxies_[b].generation};
  }

  bool SharesBody(uint32_t a, uint32_t b) const {
    BodyT* ba = proxies_[a].body.Get();
    BodyT* bb = proxies_[b].body.Get();
    if (ba || bb) return ba == bb;
    return &proxies_[a].collider->sceneObject() == &proxies_[b].collider->sceneObject();
  }

  bool Valid(uint32_t id, uint32_t generation) const {
    return proxies_[id].collider && proxies_[id].generation == generation;
  }

  // Each side's own object hears of the other, then the nearest object at or
  // above it carrying a body, if that is another object. A pair still whole
  // when its turn comes is heard by every component that is active and
  // enabled at that moment, on both sides: what a call does (a thrown blade
  // hiding on a hit, say) takes effect once the pair is delivered, and the
  // pairs after it no longer count a collider it switched off.
  void Deliver(const Event& e, ContactCall call, const char* name) {
    if (!Valid(e.a, e.generationA) || !Valid(e.b, e.generationB)) return;
    const Ref<ColliderT> colliders[2] = {proxies_[e.a].collider, proxies_[e.b].collider};
    hearers_.clear();
    for (int side = 0; side < 2; ++side) {
      SceneObject& own = colliders[side].Get()->sceneObject();
      BodyT* body = proxies_[side == 0 ? e.a : e.b].body.Get();
      SceneObject* const objects[2] = {&own, body && &body->sceneObject() != &own ? &body->sceneObject() : nullptr};
      for (SceneObject* object : objects) {
        if (!object) continue;
        for (const auto& c : object->Components())
          if (c->IsActiveAndEnabled())
            if (auto* receiver = dynamic_cast<ReceiverT*>(c.get()))
              hearers_.push_back({Ref<Component>(c.get()), receiver, side});
      }
    }
    for (const Hearer& h : hearers_) {
      Component* c = h.component.Get();
      // Gone outright (destroyed, not merely switched off): nothing to call or name.
      ColliderT* other = colliders[1 - h.side].Get();
      if (!c || !other) continue;
      CallLogged(*c, name, [&](Component&) { (h.receiver->*call)(*other); });
    }
  }

  struct Hearer {
    Ref<Component> component;
    ReceiverT* receiver;  // the same component, valid while `component` reads alive
    int side;
  };
  std::vector<Hearer> hearers_;

  ContactCall enter_;
  ContactCall exit_;
  const char* enterName_;
  const char* exitName_;

  std::vector<Proxy> proxies_;
  std::vector<ShapeT> shapes_;    // as of the last refresh
  std::vector<ShapeT> previous_;  // as of the last step, for continuous colliders
  std::vector<collision::Bounds> bounds_;  // as filed in the grid
  std::vector<uint8_t> flags_;
  std::vector<uint32_t> livePosition_;
  std::vector<uint32_t> live_;
  std::vector<uint32_t> free_;
  std::vector<uint32_t> pendingFree_;
  uint64_t nextSequence_ = 1;
  uint64_t builtClock_ = 0;
  size_t addedSinceBuild_ = 0;
  uint64_t hierarchySeen_ = 0;
  uint64_t bodiesSeen_ = 0;

  BroadPhase broad_;
  ContactTracker contacts_;
  std::vector<Event> enters_;
  std::vector<Event> exits_;
};

}  // namespace engine::physics_detail
