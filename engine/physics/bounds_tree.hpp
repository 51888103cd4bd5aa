#pragma once
// The broad phase shared by the 3D and 2D worlds: a tree of boxes kept from
// step to step. Each leaf holds one proxy's box, fattened beyond its shape, so
// that a shape that moves a little stays inside its leaf and the tree does not
// change; a shape that leaves its box is taken out and filed again. Every inner
// node holds the union of its two children and the tree is kept balanced by
// rotations as leaves come and go, so that a query walks only the branches
// near its box whatever the spread of sizes (a field-wide backdrop beside
// gear teeth, say). Nodes are kept in one buffer and reused: steady motion
// allocates nothing.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/collision_shapes.hpp"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace engine::physics_detail {

// The boxes a tree files: collision::Bounds in 3D, and in the 2D world a box
// in its plane, which leaves out the z that is 0 there, in half the room.
struct FlatBounds {
  Vector2 min{0, 0};
  Vector2 max{0, 0};
};

inline bool Overlap(const collision::Bounds& a, const collision::Bounds& b) { return collision::BoundsOverlap(a, b); }
static_assert(sizeof(FlatBounds) == 4 * sizeof(float), "four floats in a row: min x, min y, max x, max y");
inline bool Overlap(const FlatBounds& a, const FlatBounds& b) {
#if defined(__SSE__)
  // The four comparisons at once and without a branch: the outcome of each
  // is hard to guess in a walk down the tree.
  const __m128 pa = _mm_loadu_ps(&a.min.x);
  const __m128 pb = _mm_loadu_ps(&b.min.x);
  // (a.min, b.min) <= (b.max, a.max), lane by lane; NaN fails as it does below.
  return _mm_movemask_ps(_mm_cmple_ps(_mm_movelh_ps(pa, pb), _mm_movehl_ps(pa, pb))) == 0xf;
#else
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
#endif
}
inline FlatBounds Union(const FlatBounds& a, const FlatBounds& b) {
  return {glm::min(a.min, b.min), glm::max(a.max, b.max)};
}
inline bool Contains(const collision::Bounds& outer, const collision::Bounds& inner) {
  return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
         inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}
inline bool Contains(const FlatBounds& outer, const FlatBounds& inner) {
  return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}
// The cost of a box as a branch: the sum of its sides, which, unlike an
// area, stays meaningful for flat boxes.
inline float Cost(const collision::Bounds& b) {
  const Vector3 d = b.max - b.min;
  return d.x + d.y + d.z;
}
inline float Cost(const FlatBounds& b) {
  const Vector2 d = b.max - b.min;
  return d.x + d.y;
}

template <typename Box>
class BoundsTree {
 public:
  static constexpr int32_t kNone = -1;

  // Files `box` for `proxy`; returns the leaf.
  int32_t Insert(const Box& box, uint32_t proxy);
  void Remove(int32_t leaf);
  const Box& BoxOf(int32_t leaf) const { return nodes_[static_cast<size_t>(leaf)].box; }

  // Calls visit(proxy) for every leaf whose box overlaps `box`.
  template <typename Visit>
  void Query(const Box& box, Visit&& visit) const;

  // Calls visit(proxy) for the leaves whose boxes the ray crosses within the
  // reach visit returns (it starts at maxDistance); nearer branches first.
  template <typename Visit>
  void QueryRay(const Ray& ray, float maxDistance, Visit&& visit) const;

  bool Empty() const { return root_ == kNone; }
  int Height() const { return root_ == kNone ? 0 : nodes_[static_cast<size_t>(root_)].height; }

 private:
  struct Node {
    Box box;
    int32_t parent = kNone;  // the next free node while on the free list
    int32_t child[2] = {kNone, kNone};
    int32_t height = 0;      // 0 for a leaf, -1 while free
    uint32_t proxy = 0;
    bool Leaf() const { return child[0] == kNone; }
  };

  // Where the ray enters the box, within reach; false when it misses.
  static bool RayEnters(const Ray& ray, const Vector3& inverse, const collision::Bounds& b, float reach,
                        float& enter) {
    float lo = 0.0f, hi = reach;
    for (int axis = 0; axis < 3; ++axis) {
      const float o = ray.origin[axis];
      if (!std::isfinite(inverse[axis])) {
        if (o < b.min[axis] || o > b.max[axis]) return false;
        continue;
      }
      float t1 = (b.min[axis] - o) * inverse[axis];
      float t2 = (b.max[axis] - o) * inverse[axis];
      if (t1 > t2) std::swap(t1, t2);
      lo = std::max(lo, t1);
      hi = std::min(hi, t2);
      if (lo > hi) return false;
    }
    enter = lo;
    return true;
  }

  Node& At(int32_t i) { return nodes_[static_cast<size_t>(i)]; }
  const Node& At(int32_t i) const { return nodes_[static_cast<size_t>(i)]; }
  int32_t Allocate();
  void Free(int32_t i);
  // Refits the boxes and heights from `i` up to the root, balancing as it
  // goes, and stops below the first node that neither changes nor turns.
  // `fresh`: i has just been made, so the nodes above were fitted without it.
  void Refit(int32_t i, bool fresh = false);
  int32_t Balance(int32_t a);
  void Replace(int32_t parent, int32_t from, int32_t to);

  // i: an inner node whose box overlaps `box`.
  template <typename Visit>
  void QueryFrom(int32_t i, const Box& box, Visit& visit) const;
  template <typename Visit>
  void RayFrom(int32_t i, const Ray& ray, const Vector3& inverse, float& reach, Visit& visit) const;

  std::vector<Node> nodes_;
  int32_t root_ = kNone;
  int32_t free_ = kNone;
};

template <typename Box>
inline int32_t BoundsTree<Box>::Allocate() {
  if (free_ == kNone) {
    nodes_.emplace_back();
    return static_cast<int32_t>(nodes_.size() - 1);
  }
  const int32_t i = free_;
  free_ = At(i).parent;
  At(i) = Node{};
  return i;
}

template <typename Box>
inline void BoundsTree<Box>::Free(int32_t i) {
  At(i).parent = free_;
  At(i).height = -1;
  free_ = i;
}

template <typename Box>
inline int32_t BoundsTree<Box>::Insert(const Box& box, uint32_t proxy) {
  const int32_t leaf = Allocate();
  At(leaf).box = box;
  At(leaf).proxy = proxy;
  if (root_ == kNone) {
    root_ = leaf;
    return leaf;
  }
  // Walk down to the sibling that grows the tree's cost least: at each node,
  // pairing with it here costs the new parent's box, going further down costs
  // the growth of this node and the best the child below can do.
  int32_t sibling = root_;
  while (!At(sibling).Leaf()) {
    const Node& n = At(sibling);
    const float combined = Cost(Union(n.box, box));
    const float here = 2.0f * combined;
    const float inherited = 2.0f * (combined - Cost(n.box));
    float best[2];
    for (int k = 0; k < 2; ++k) {
      const Node& c = At(n.child[k]);
      const float grown = Cost(Union(c.box, box));
      best[k] = (c.Leaf() ? grown : grown - Cost(c.box)) + inherited;
    }
    if (here < best[0] && here < best[1]) break;
    sibling = best[0] <= best[1] ? n.child[0] : n.child[1];
  }
  const int32_t oldParent = At(sibling).parent;
  const int32_t parent = Allocate();
  Node& p = At(parent);
  p.parent = oldParent;
  p.box = Union(box, At(sibling).box);
  p.height = At(sibling).height + 1;
  p.child[0] = sibling;
  p.child[1] = leaf;
  At(sibling).parent = parent;
  At(leaf).parent = parent;
  if (oldParent == kNone) {
    root_ = parent;
  } else {
    Replace(oldParent, sibling, parent);
  }
  Refit(At(leaf).parent, true);
  return leaf;
}

template <typename Box>
inline void BoundsTree<Box>::Remove(int32_t leaf) {
  if (leaf == root_) {
    root_ = kNone;
    Free(leaf);
    return;
  }
  const int32_t parent = At(leaf).parent;
  const int32_t grand = At(parent).parent;
  const int32_t sibling = At(parent).child[0] == leaf ? At(parent).child[1] : At(parent).child[0];
  At(sibling).parent = grand;
  if (grand == kNone) {
    root_ = sibling;
  } else {
    Replace(grand, parent, sibling);
    Refit(grand);
  }
  Free(parent);
  Free(leaf);
}

template <typename Box>
inline void BoundsTree<Box>::Replace(int32_t parent, int32_t from, int32_t to) {
  Node& p = At(parent);
  if (p.child[0] == from) {
    p.child[0] = to;
  } else {
    p.child[1] = to;
  }
}

template <typename Box>
inline void BoundsTree<Box>::Refit(int32_t i, bool fresh) {
  while (i != kNone) {
    const int32_t at = Balance(i);
    Node& n = At(at);
    const Node& a = At(n.child[0]);
    const Node& b = At(n.child[1]);
    const Box box = Union(a.box, b.box);
    const int32_t height = 1 + std::max(a.height, b.height);
    // As it was, in its place: what is above was fitted to this already.
    if (!fresh && at == i && height == n.height && box.min == n.box.min && box.max == n.box.max) return;
    fresh = false;
    n.box = box;
    n.height = height;
    i = n.parent;
  }
}

// When one child of `a` is more than one level taller than the other, the
// taller one takes a's place and a takes the shorter grandchild under it.
// Returns the node now at a's place.
template <typename Box>
inline int32_t BoundsTree<Box>::Balance(int32_t a) {
  Node& na = At(a);
  if (na.Leaf() || na.height < 2) return a;
  const int32_t left = na.child[0], right = na.child[1];
  const int32_t lean = At(right).height - At(left).height;
  if (lean >= -1 && lean <= 1) return a;
  const int tallSide = lean > 1 ? 1 : 0;
  const int32_t tall = na.child[tallSide];
  const int32_t other = na.child[1 - tallSide];
  Node& nt = At(tall);
  const int32_t g0 = nt.child[0], g1 = nt.child[1];
  // tall rises to a's place, with a as one child.
  nt.parent = na.parent;
  na.parent = tall;
  if (nt.parent == kNone) {
    root_ = tall;
  } else {
    Replace(nt.parent, a, tall);
  }
  // The taller grandchild stays under `tall`; the shorter goes under a.
  const bool keepFirst = At(g0).height > At(g1).height;
  const int32_t keep = keepFirst ? g0 : g1;
  const int32_t move = keepFirst ? g1 : g0;
  nt.child[0] = a;
  nt.child[1] = keep;
  na.child[tallSide] = move;
  na.child[1 - tallSide] = other;
  At(move).parent = a;
  na.box = Union(At(na.child[0]).box, At(na.child[1]).box);
  na.height = 1 + std::max(At(na.child[0]).height, At(na.child[1]).height);
  nt.box = Union(na.box, At(keep).box);
  nt.height = 1 + std::max(na.height, At(keep).height);
  return tall;
}

template <typename Box>
template <typename Visit>
void BoundsTree<Box>::Query(const Box& box, Visit&& visit) const {
  if (root_ == kNone) return;
  const Node& root = At(root_);
  if (!Overlap(root.box, box)) return;
  if (root.Leaf()) {
    visit(root.proxy);
    return;
  }
  QueryFrom(root_, box, visit);
}

template <typename Box>
template <typename Visit>
void BoundsTree<Box>::QueryFrom(int32_t i, const Box& box, Visit& visit) const {
  // Each child is tested here, so that only those that overlap cost a call.
  const Node& n = At(i);
  for (const int32_t child : n.child) {
    const Node& c = At(child);
    if (!Overlap(c.box, box)) continue;
    if (c.Leaf()) {
      visit(c.proxy);
    } else {
      QueryFrom(child, box, visit);
    }
  }
}

template <typename Box>
template <typename Visit>
void BoundsTree<Box>::QueryRay(const Ray& ray, float maxDistance, Visit&& visit) const {
  if (root_ == kNone) return;
  const Vector3 inverse(1.0f / ray.direction.x, 1.0f / ray.direction.y, 1.0f / ray.direction.z);
  float reach = maxDistance;
  float enter = 0.0f;
  if (RayEnters(ray, inverse, At(root_).box, reach, enter)) RayFrom(root_, ray, inverse, reach, visit);
}

template <typename Box>
template <typename Visit>
void BoundsTree<Box>::RayFrom(int32_t i, const Ray& ray, const Vector3& inverse, float& reach, Visit& visit) const {
  const Node& n = At(i);
  if (n.Leaf()) {
    reach = std::min(reach, visit(n.proxy));
    return;
  }
  float enter[2];
  bool hit[2];
  for (int k = 0; k < 2; ++k) hit[k] = RayEnters(ray, inverse, At(n.child[k]).box, reach, enter[k]);
  const int first = hit[0] && hit[1] && enter[1] < enter[0] ? 1 : 0;
  for (int k : {first, 1 - first}) {
    if (!hit[k] || enter[k] > reach) continue;
    RayFrom(n.child[k], ray, inverse, reach, visit);
  }
}

}  // namespace engine::physics_detail
