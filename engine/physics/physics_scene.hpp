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
// Colliders on layers that do not meet (see collision_layers.hpp) never pair
// either; like the trigger rule, the filter is checked before any shape test.
//
// Caches. Each proxy keeps its world shape and the stamp of the transforms it
// was made from (see Transform::WorldChangeStamp); a step remakes only the
// shapes whose stamp moved. The body above each collider is kept too, and
// looked up again when a body comes or goes, or, for the colliders whose stamp
// moved, when a parent has changed anywhere. The broad phase (bounds_tree.hpp)
// keeps each proxy in a fattened box and refiles it only when its shape leaves
// that box, in a tree of its layer's own, so that looking for new pairs walks
// only the trees of the layers it meets (weapons never see weapons); the pairs it finds are kept with their contact state
// (pair_cache.hpp), and a step tests again only the pairs with a side that
// changed. Queries read the tree of the last step and test anything moved or
// added since at its current placement: they write nothing.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "bounds_tree.hpp"
#include "engine/collision_layers.hpp"
#include "engine/component.hpp"
#include "engine/component_calls.hpp"
#include "engine/physics_counts.hpp"
#include "engine/ref.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"
#include "pair_cache.hpp"

namespace engine::physics_detail {

inline constexpr uint32_t kNoProxy = 0xffffffffu;

// Moves whenever a rigid body (3D or 2D) comes or goes.
inline thread_local uint64_t g_bodyClock = 0;

// The box a shape is filed and paired under: flat for the 2D world's shapes.
template <typename ShapeT>
struct FiledBoxOf {
  using Box = collision::Bounds;
  static Box From(const collision::Bounds& b) { return b; }
};
template <>
struct FiledBoxOf<collision::Shape2D> {
  using Box = FlatBounds;
  static Box From(const collision::Bounds& b) { return {Vector2(b.min), Vector2(b.max)}; }
};

// Summed in one order, as a quick test for an infinity or NaN anywhere.
inline bool AllFinite(const collision::Bounds& b) {
  return std::isfinite(b.min.x + b.min.y + b.min.z + b.max.x + b.max.y + b.max.z);
}
inline bool AllFinite(const FlatBounds& b) { return std::isfinite(b.min.x + b.min.y + b.max.x + b.max.y); }
inline float LongestSide(const Vector3& size) { return std::max({size.x, size.y, size.z}); }
inline float LongestSide(const Vector2& size) { return std::max(size.x, size.y); }

// ReceiverT: the interface of the components that hear this scene's contacts.
template <typename ColliderT, typename ShapeT, typename BodyT, typename ReceiverT>
class Scene {
 public:
  using ContactCall = void (ReceiverT::*)(ColliderT&);
  using Box = typename FiledBoxOf<ShapeT>::Box;
  using Tree = BoundsTree<Box>;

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
      hot_.emplace_back();
      shapes_.emplace_back();
      previous_.emplace_back();
      livePosition_.push_back(kNoProxy);
      groupOf_.push_back(kNoProxy);
      marks_.push_back(0);
      pairs_.SetProxyCount(proxies_.size());
      // A group per proxy at most: room for them grows with the proxies, not mid-delivery.
      groups_.reserve(proxies_.capacity());
      heads_.reserve(proxies_.capacity());
    }
    Proxy& p = proxies_[id];
    p.collider = &collider;
    ++p.generation;
    p.sequence = nextSequence_++;
    Hot& h = hot_[id];
    h.live = true;
    h.layer = collider.Layer();
    FindBody(id, true);
    Refresh(id);
    h.flags = 0;  // no earlier pose to sweep from
    livePosition_[id] = static_cast<uint32_t>(live_.size());
    live_.push_back(id);
    ++addedSinceBuild_;
    return id;
  }

  void Remove(uint32_t id) {
    if (id >= proxies_.size() || !proxies_[id].collider) return;
    proxies_[id].collider = nullptr;
    proxies_[id].body = nullptr;
    hot_[id].live = false;
    hot_[id].host = nullptr;
    ++proxies_[id].generation;
    Unfile(id);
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
    const bool filterChanged = layers_.Changes() != layersSeen_;
    bodiesSeen_ = g_bodyClock;
    hierarchySeen_ = Transform::HierarchyClock();
    layersSeen_ = layers_.Changes();
    requery_.clear();
    counts_ = {};
    for (uint32_t id : live_) {
      Proxy& p = proxies_[id];
      Hot& h = hot_[id];
      const ColliderT& c = *p.collider;
      const void* hostBefore = h.host;
      if (bodiesChanged) FindBody(id);
      uint8_t flags = h.flags & kHasPrevious;
      bool refreshed = false;
      const bool continuous = c.IsContinuous();
      if (continuous) flags |= kContinuous;
      const uint64_t stamp = StampOf(id);
      if (stamp != p.stamp) {
        if (parentsChanged && !bodiesChanged) FindBody(id);
        Refresh(id, stamp);
        refreshed = true;
        // Only a continuous collider that was here last step and has moved sweeps.
        if (continuous && (flags & kHasPrevious)) flags |= kSweeping;
      }
      if (c.IsTrigger()) flags |= kTrigger;
      const uint8_t layer = c.Layer();
      // What decides which pairs it may make: those it has not made yet are
      // looked for again when that changes. The host, not the body: a body
      // destroyed since reads as none both before and after the look.
      const bool filterMoved = filterChanged || h.host != hostBefore || layer != h.layer ||
                               ((flags ^ h.flags) & kTrigger);
      const bool dirty = refreshed || filterMoved || ((flags ^ h.flags) & kSweeping) || h.leaf == Tree::kNone;
      h.layer = layer;
      h.meets = layers_.MaskOf(layer);
      h.flags = flags;
      h.dirty = dirty ? kDirty : 0;
      if (!dirty) continue;
      const Box b = FiledBoxOf<ShapeT>::From((flags & kSweeping) ? collision::SweptBounds(previous_[id], shapes_[id])
                                                                 : collision::BoundsOf(shapes_[id]));
      h.bounds = b;
      if (!AllFinite(b)) {
        // Meets nothing: out of the tree, and its pairs end below.
        Unfile(id);
        h.dirty |= kRefiled;
        continue;
      }
      if (h.leaf == Tree::kNone || h.filedLayer != layer || !Contains(h.filed, b)) {
        h.filed = Fatten(b, h.leaf == Tree::kNone ? nullptr : &h.filed);
        Unfile(id);
        h.filedLayer = layer;
        h.leaf = trees_[layer].Insert(h.filed, id);
        filledTrees_ |= 1u << layer;
        h.dirty |= kRefiled;
        ++counts_.refiled;
        requery_.push_back(id);
      } else if (filterMoved) {
        requery_.push_back(id);
      }
    }
    builtClock_ = Transform::ChangeClock();
    addedSinceBuild_ = 0;

    // New pairs: each refiled proxy against the boxes its own box overlaps,
    // skipping itself and those it is paired with already (marked first).
    for (uint32_t id : requery_) {
      const Hot& h = hot_[id];
      if (++markClock_ == 0) {  // wrapped: no mark may look current
        std::fill(marks_.begin(), marks_.end(), 0u);
        markClock_ = 1;
      }
      const uint32_t mark = markClock_;
      marks_[id] = mark;
      pairs_.ForEachPartner(id, [&](uint32_t other) { marks_[other] = mark; });
      for (uint32_t layers = h.meets & filledTrees_; layers; layers &= layers - 1) {
        trees_[static_cast<size_t>(std::countr_zero(layers))].Query(h.filed, [&](uint32_t other) {
          if (marks_[other] == mark) return;
          const Hot& o = hot_[other];
          if (!MayMeet(h, o) || h.host == o.host) return;
          marks_[other] = mark;
          pairs_.Add(std::min(id, other), std::max(id, other));
        });
      }
    }

    enters_.clear();
    exits_.clear();
    std::vector<ProxyPair>& pairs = pairs_.Pairs();
    for (uint32_t i = 0; i < pairs.size();) {
      ProxyPair& q = pairs[i];
      const uint32_t a = q.a, b = q.b;
      const Hot& ha = hot_[a];
      const Hot& hb = hot_[b];
      if (!ha.live || !hb.live) {
        // A side has left: its contacts end without a call.
        if (q.touching) --touching_;
        pairs_.RemoveAt(i);
        continue;
      }
      const uint8_t changed = ha.dirty | hb.dirty;
      if (q.tested && !changed) {
        ++i;  // neither side has changed: touching or not, as it was
        continue;
      }
      const bool parted = (changed & kRefiled) &&
                          (ha.leaf == Tree::kNone || hb.leaf == Tree::kNone ||
                           !Overlap(ha.filed, hb.filed));
      if (parted || !MayMeet(ha, hb)) {
        if (q.touching) End(a, b);
        pairs_.RemoveAt(i);
        continue;
      }
      float time = 1.0f;
      // The boxes of the shapes themselves (swept ones included) first: most
      // pairs of fattened boxes are nowhere near touching.
      const bool meet = Overlap(ha.bounds, hb.bounds) && Meet(a, b, ha.flags, hb.flags, time);
      q.tested = true;
      ++counts_.pairTests;
      if (meet && !q.touching) {
        // A pair already touching goes on even if the two now share a body;
        // a new one under one body is no pair at all.
        if (ha.host == hb.host) {
          pairs_.RemoveAt(i);
          continue;
        }
        q.touching = true;
        ++touching_;
        enters_.push_back(EventFor(a, b, time));
      } else if (!meet && q.touching) {
        q.touching = false;
        End(a, b);
      }
      ++i;
    }
    counts_.pairs = pairs.size();
    counts_.enters = enters_.size();
    counts_.exits = exits_.size();
    free_.insert(free_.end(), pendingFree_.begin(), pendingFree_.end());
    pendingFree_.clear();
    // This step's poses are where the next sweeps start.
    for (uint32_t id : live_) {
      Hot& h = hot_[id];
      if (!(h.flags & kContinuous)) {
        h.flags &= static_cast<uint8_t>(~kHasPrevious);
        continue;
      }
      if (h.dirty) previous_[id] = shapes_[id];
      h.flags |= kHasPrevious;
    }
    // Whatever the tree's order: the first touch along a sweep first, then by
    // the order the colliders were enabled in (see Event). Exits first, so that
    // leaving one volume and entering another in the same step ends inside the
    // new one.
    std::sort(exits_.begin(), exits_.end());
    for (const Event& e : exits_) Deliver(e, exit_, exitName_);
    DeliverEnters();
  }

  // Calls visit(id, shape) once for every registered collider whose bounds at
  // its current placement overlap `box`.
  template <typename Visit>
  void Query(const collision::Bounds& box, Visit&& visit) const {
    const bool changed = Transform::ChangeClock() != builtClock_;
    const Box filed = FiledBoxOf<ShapeT>::From(box);
    for (const Tree& tree : trees_) {
      tree.Query(filed, [&](uint32_t id) {
        if (!hot_[id].live || (changed && StampOf(id) != proxies_[id].stamp)) return;
        visit(id, shapes_[id]);
      });
    }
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
    // Tree after tree, each within the reach the ones before left.
    for (const Tree& tree : trees_) {
      tree.QueryRay(ray, reach, [&](uint32_t id) {
        if (!hot_[id].live || (changed && StampOf(id) != proxies_[id].stamp)) return reach;
        reach = visit(id, shapes_[id]);
        return reach;
      });
    }
    ForEachChanged(changed, [&](uint32_t id, const ShapeT& shape) { reach = visit(id, shape); });
  }

  CollisionLayerFilter& Layers() { return layers_; }
  const CollisionLayerFilter& Layers() const { return layers_; }

  const std::vector<uint32_t>& Live() const { return live_; }
  ColliderT* ColliderOf(uint32_t id) const { return proxies_[id].collider; }
  uint64_t SequenceOf(uint32_t id) const { return proxies_[id].sequence; }
  size_t ContactCount() const { return touching_; }
  const PhysicsStepCounts& Counts() const { return counts_; }
  bool Touching(uint32_t a, uint32_t b) const {
    if (a == kNoProxy || b == kNoProxy || a == b) return false;
    const uint32_t index = pairs_.Find(std::min(a, b), std::max(a, b));
    return index != PairCache::kMissing && pairs_.Pairs()[index].touching;
  }

 private:
  static constexpr uint8_t kTrigger = 1;
  static constexpr uint8_t kHasPrevious = 2;  // previous_ holds the last step's pose
  static constexpr uint8_t kSweeping = 4;     // this step tests the path since then
  static constexpr uint8_t kContinuous = 8;   // as the collider was set at this step
  // Hot::dirty: what a step found changed in a proxy.
  static constexpr uint8_t kDirty = 1;    // its shape, flags or filter: its pairs are tested again
  static constexpr uint8_t kRefiled = 2;  // left its box: pairs whose boxes part end
  // A box is fattened on every side by a share of its longest side: a little
  // at first, so that shapes that never move pair only with their real
  // neighbours, and after each move out of it by a few times the distance
  // moved, up to the longest side, so that a moving shape stays filed for a
  // while.
  static constexpr float kFirstFattening = 0.05f;
  static constexpr float kMostFattening = 1.0f;
  static constexpr float kMoveFattening = 4.0f;

  struct Proxy {
    ColliderT* collider = nullptr;
    Ref<BodyT> body;
    uint32_t generation = 0;
    uint64_t sequence = 0;
    uint64_t stamp = 0;  // of the transforms and settings shapes_ was made from
  };
  // What the pair loop and the tree queries read of a proxy, in one record, so
  // that a pair costs two of them rather than a walk through the collider,
  // its proxy, the tree's leaf and half a dozen arrays.
  struct Hot {
    Box filed;   // the box of its leaf, while it has one
    Box bounds;  // of its shape (swept ones included), as of the step that last changed it
    // The body, or the collider's own object when it has none, as of the last
    // look (FindBody; a body that goes moves g_bodyClock, so a step looks
    // again before any pair is made): compared, never followed.
    const void* host = nullptr;
    uint32_t meets = 0;  // the layers its layer meets, as of the last step
    int32_t leaf = Tree::kNone;  // in trees_[filedLayer], or kNone
    uint8_t layer = 0;   // as of the last step
    uint8_t filedLayer = 0;
    uint8_t flags = 0;
    uint8_t dirty = 0;  // what this step found changed
    bool live = false;  // registered
  };
  struct Event {
    float time;
    uint64_t first, second;  // the two sequences, lower first
    uint32_t a, b;
    uint32_t generationA, generationB;
    uint32_t group = 0;  // while enters are delivered: its EnterGroup
    bool operator<(const Event& o) const {
      if (time != o.time) return time < o.time;
      if (first != o.first) return first < o.first;
      return second < o.second;
    }
  };

  // The enters of one collider with those enabled after it (DeliverEnters).
  struct EnterGroup {
    uint32_t owner;  // the earlier side of every enter of the group
    uint32_t generation;
    uint32_t begin = 0, end = 0, next = 0;  // in grouped_; next is the first not yet delivered
    bool sorted = false;                    // [next, end) is in order, the gone dropped when it was sorted
  };

  uint64_t StampOf(uint32_t id) const {
    const ColliderT& c = *proxies_[id].collider;
    return std::max(c.ChangeStamp(), c.transform().WorldChangeStamp());
  }

  // `before` is the box it leaves, if it had one.
  static Box Fatten(const Box& b, const Box* before) {
    using Point = decltype(b.min);
    const float extent = LongestSide(b.max - b.min);
    float margin = extent * kFirstFattening;
    if (before) {
      const float moved = glm::length((b.min + b.max) - (before->min + before->max)) * 0.5f;
      margin = std::clamp(moved * kMoveFattening, margin, extent * kMostFattening);
    }
    return {b.min - Point(margin), b.max + Point(margin)};
  }
  void Unfile(uint32_t id) {
    Hot& h = hot_[id];
    if (h.leaf == Tree::kNone) return;
    Tree& tree = trees_[h.filedLayer];
    tree.Remove(h.leaf);
    h.leaf = Tree::kNone;
    if (tree.Empty()) filledTrees_ &= ~(1u << h.filedLayer);
  }
  // The filter on a pair before any shape test: one of the two a trigger, on
  // layers that meet.
  static bool MayMeet(const Hot& a, const Hot& b) {
    return ((a.flags | b.flags) & kTrigger) && ((a.meets >> b.layer) & 1u);
  }
  void End(uint32_t a, uint32_t b) {
    --touching_;
    exits_.push_back(EventFor(a, b, 1.0f));
  }

  // A collider's hearers (its own object and the body's) are looked up when
  // it is filed and when its body changes, rather than at its first contact
  // in play: the objects remember the lookup, so delivery reads it without
  // growing their lists mid-frame.
  void FindBody(uint32_t id, bool filing = false) {
    SceneObject& own = proxies_[id].collider->sceneObject();
    BodyT* body = own.template GetComponentInParent<BodyT>().Get();
    const bool changed = body != proxies_[id].body.Get();
    proxies_[id].body = body;
    hot_[id].host = body ? static_cast<const void*>(body) : &own;
    if (!filing && !changed) return;
    own.template ForEachComponent<ReceiverT>([](ReceiverT&) {});
    if (body && &body->sceneObject() != &own) body->sceneObject().template ForEachComponent<ReceiverT>([](ReceiverT&) {});
  }

  // `stamp`: StampOf(id), when the caller has it already.
  void Refresh(uint32_t id, uint64_t stamp = 0) {
    const ColliderT& c = *proxies_[id].collider;
    shapes_[id] = c.ShapeFrom(c.transform().LocalToWorldMatrix());
    proxies_[id].stamp = stamp ? stamp : StampOf(id);
  }

  // Moved, reshaped or added since the grid was built: visit(id, current shape).
  template <typename Visit>
  void ForEachChanged(bool changed, Visit&& visit) const {
    if (!changed && addedSinceBuild_ == 0) return;
    for (uint32_t id : live_) {
      const bool stale = changed && StampOf(id) != proxies_[id].stamp;
      if (!stale && hot_[id].leaf != Tree::kNone) continue;
      if (!stale) {
        visit(id, shapes_[id]);  // added since, where it was added
        continue;
      }
      const ColliderT& c = *proxies_[id].collider;
      visit(id, c.ShapeFrom(c.transform().LocalToWorldMatrix()));
    }
  }

  bool Meet(uint32_t a, uint32_t b, uint8_t flagsA, uint8_t flagsB, float& time) const {
    const bool sweepA = flagsA & kSweeping;
    const bool sweepB = flagsB & kSweeping;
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

  bool Valid(uint32_t id, uint32_t generation) const {
    return proxies_[id].collider && proxies_[id].generation == generation;
  }

  // The enters in the order of Event, without sorting them all. They come in
  // crowds: a few colliders armed inside a crowd meet most of it at once, and
  // each of them often leaves at its first call (a blade hides on a hit), so
  // that most enters are passed over unheard. The enters are grouped by their
  // earlier-enabled side; a group's first is found by a scan and the groups
  // are merged through a heap of their firsts. When a group's next is wanted,
  // the enters whose colliders have left are dropped first (leaving is for
  // good: a collider back again has a new generation, so Deliver would pass
  // them over), and only what is left is sorted, once.
  void DeliverEnters() {
    if (enters_.size() <= kSortAllEntersUpTo) {
      std::sort(enters_.begin(), enters_.end());
      for (const Event& e : enters_) Deliver(e, enter_, enterName_);
      return;
    }
    groups_.clear();
    for (Event& e : enters_) {
      const bool byA = proxies_[e.a].sequence == e.first;
      const uint32_t owner = byA ? e.a : e.b;
      if (groupOf_[owner] == kNoProxy) {
        groupOf_[owner] = static_cast<uint32_t>(groups_.size());
        groups_.push_back({owner, byA ? e.generationA : e.generationB});
      }
      e.group = groupOf_[owner];
      ++groups_[e.group].end;  // a count until the groups are laid out
    }
    uint32_t at = 0;
    for (EnterGroup& g : groups_) {
      g.begin = g.next = at;
      at += g.end;
      g.end = at;
      groupOf_[g.owner] = kNoProxy;
    }
    grouped_.reserve(enters_.capacity());  // grows only with enters_ itself
    grouped_.resize(enters_.size());
    for (const Event& e : enters_) grouped_[groups_[e.group].next++] = e;
    heads_.clear();
    for (uint32_t i = 0; i < groups_.size(); ++i) {
      EnterGroup& g = groups_[i];
      g.next = g.begin;
      const auto first = grouped_.begin() + g.begin;
      std::iter_swap(first, std::min_element(first, grouped_.begin() + g.end));
      heads_.push_back(i);
    }
    const auto headOf = [this](uint32_t i) -> const Event& { return grouped_[groups_[i].next]; };
    const auto later = [&](uint32_t x, uint32_t y) { return headOf(y) < headOf(x); };
    std::make_heap(heads_.begin(), heads_.end(), later);
    while (!heads_.empty()) {
      std::pop_heap(heads_.begin(), heads_.end(), later);
      const uint32_t i = heads_.back();
      heads_.pop_back();
      // The group goes on for as long as its next comes before every other group's.
      while (true) {
        Deliver(headOf(i), enter_, enterName_);
        if (!NextOfGroup(groups_[i])) break;
        if (heads_.empty() || headOf(i) < headOf(heads_.front())) continue;
        heads_.push_back(i);
        std::push_heap(heads_.begin(), heads_.end(), later);
        break;
      }
    }
  }

  bool StillHeard(const Event& e) const { return Valid(e.a, e.generationA) && Valid(e.b, e.generationB); }

  // Moves past the group's enter just delivered; false when none is left that
  // may still be heard.
  bool NextOfGroup(EnterGroup& g) {
    if (++g.next == g.end || !Valid(g.owner, g.generation)) return false;
    const auto next = grouped_.begin() + g.next;
    if (!g.sorted) {
      const auto end = std::remove_if(next, grouped_.begin() + g.end, [this](const Event& e) { return !StillHeard(e); });
      g.end = static_cast<uint32_t>(end - grouped_.begin());
      std::sort(next, end);
      g.sorted = true;
    } else {
      while (g.next < g.end && !StillHeard(grouped_[g.next])) ++g.next;
    }
    return g.next < g.end;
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
        object->template ForEachComponent<ReceiverT>([&](ReceiverT& receiver, Component& c) {
          if (c.IsActiveAndEnabled()) hearers_.push_back({Ref<Component>(&c), &receiver, side});
        });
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

  // By proxy slot:
  std::vector<Proxy> proxies_;
  std::vector<Hot> hot_;
  std::vector<ShapeT> shapes_;    // as of the last refresh
  std::vector<ShapeT> previous_;  // as of the last step, for continuous colliders
  std::vector<uint32_t> marks_;   // markClock_ as its partners were last marked
  std::vector<uint32_t> livePosition_;
  std::vector<uint32_t> live_;
  std::vector<uint32_t> free_;
  std::vector<uint32_t> pendingFree_;
  uint64_t nextSequence_ = 1;
  uint64_t builtClock_ = 0;
  size_t addedSinceBuild_ = 0;
  uint64_t hierarchySeen_ = 0;
  uint64_t bodiesSeen_ = 0;

  uint64_t layersSeen_ = 0;

  CollisionLayerFilter layers_;
  std::array<Tree, kCollisionLayerCount> trees_;  // by layer
  uint32_t filledTrees_ = 0;  // the layers whose trees hold anything, bit by bit
  PairCache pairs_;
  size_t touching_ = 0;
  PhysicsStepCounts counts_;
  std::vector<uint32_t> requery_;
  uint32_t markClock_ = 0;
  std::vector<Event> enters_;
  std::vector<Event> exits_;

  // Delivering enters (DeliverEnters): below this many, one sort is cheaper.
  static constexpr size_t kSortAllEntersUpTo = 24;
  std::vector<uint32_t> groupOf_;  // by proxy: its EnterGroup while grouping, else kNoProxy
  std::vector<EnterGroup> groups_;
  std::vector<Event> grouped_;  // the enters, group after group
  std::vector<uint32_t> heads_;  // the groups with enters left, a heap on their next
};

}  // namespace engine::physics_detail
