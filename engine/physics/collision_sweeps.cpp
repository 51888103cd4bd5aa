// Swept tests: a shape moving over one step against one that stands or moves
// too. 2D shapes are swept as flat 3D ones.

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "engine/collision_shapes.hpp"

namespace engine::collision {

namespace {

// Poses along a sweep are at most this many: a thin box thrown tens of units
// in one step still gets its spacing; only a jump far longer than that (a
// teleport left continuous) is sampled more coarsely.
constexpr int kMaxSweepPoses = 1024;

Vector3 Nlerp(const Vector3& a, const Vector3& b, float t) {
  const Vector3 v = glm::mix(a, b, t);
  const float length = glm::length(v);
  return length > 1e-6f ? v / length : b;
}

// The pose a fraction t of the way from `from` to `to` (the same kind of shape).
Shape3D Between(const Shape3D& from, const Shape3D& to, float t) {
  if (from.index() != to.index()) return to;
  if (const Sphere* a = std::get_if<Sphere>(&from)) {
    const Sphere& b = std::get<Sphere>(to);
    return Sphere{glm::mix(a->center, b.center, t), glm::mix(a->radius, b.radius, t)};
  }
  if (const Capsule* a = std::get_if<Capsule>(&from)) {
    const Capsule& b = std::get<Capsule>(to);
    return Capsule{glm::mix(a->a, b.a, t), glm::mix(a->b, b.b, t), glm::mix(a->radius, b.radius, t)};
  }
  const Box& a = std::get<Box>(from);
  const Box& b = std::get<Box>(to);
  const Vector3 axes[3] = {Nlerp(a.axes[0], b.axes[0], t), Nlerp(a.axes[1], b.axes[1], t),
                           Nlerp(a.axes[2], b.axes[2], t)};
  return Box::Make(glm::mix(a.center, b.center, t), axes, glm::mix(a.halfExtents, b.halfExtents, t));
}

// How many steps the sweep needs so that no point of the shape moves further
// than the shape's thinnest half size between two poses.
int PosesFor(const Shape3D& from, const Shape3D& to) {
  if (from.index() != to.index()) return 1;
  float moved = 0.0f;
  float thinnest = 0.0f;
  if (const Sphere* a = std::get_if<Sphere>(&from)) {
    const Sphere& b = std::get<Sphere>(to);
    moved = glm::length(b.center - a->center) + std::abs(b.radius - a->radius);
    thinnest = std::min(a->radius, b.radius);
  } else if (const Capsule* a = std::get_if<Capsule>(&from)) {
    const Capsule& b = std::get<Capsule>(to);
    moved = std::max(glm::length(b.a - a->a), glm::length(b.b - a->b)) + std::abs(b.radius - a->radius);
    thinnest = std::min(a->radius, b.radius);
  } else {
    const Box& boxFrom = std::get<Box>(from);
    const Box& boxTo = std::get<Box>(to);
    // A corner moves at most with the centre plus each turned half edge.
    moved = glm::length(boxTo.center - boxFrom.center);
    for (int i = 0; i < 3; ++i)
      moved += glm::length(boxTo.axes[i] * boxTo.halfExtents[i] - boxFrom.axes[i] * boxFrom.halfExtents[i]);
    // A box flat along one axis (a 2D box) is as thin as its thinnest other side.
    thinnest = std::numeric_limits<float>::infinity();
    for (const Box* box : {&boxFrom, &boxTo})
      for (int i = 0; i < 3; ++i)
        if (box->halfExtents[i] > 0.0f) thinnest = std::min(thinnest, box->halfExtents[i]);
  }
  if (!(moved > 0.0f)) return 1;
  if (!(thinnest > 1e-6f) || !std::isfinite(moved)) return kMaxSweepPoses;
  return static_cast<int>(std::clamp(std::ceil(moved / thinnest), 1.0f, static_cast<float>(kMaxSweepPoses)));
}

// A sphere that keeps its size sweeps a capsule exactly.
bool SweepsExactly(const Shape3D& from, const Shape3D& to) {
  const Sphere* a = std::get_if<Sphere>(&from);
  const Sphere* b = std::get_if<Sphere>(&to);
  return a && b && a->radius == b->radius;
}

// The first time in [0, 1] at which `reaches(t)` holds, given that it holds at
// 1 and, once it holds, holds for every later time.
template <typename Reaches>
float FirstTime(Reaches&& reaches) {
  if (reaches(0.0f)) return 0.0f;
  float lo = 0.0f, hi = 1.0f;
  for (int i = 0; i < 20; ++i) {
    const float mid = 0.5f * (lo + hi);
    (reaches(mid) ? hi : lo) = mid;
  }
  return hi;
}

Shape3D Lift(const Shape2D& s) {
  if (s.kind == ShapeKind2D::Circle) return Sphere{Vector3(s.center, 0.0f), s.radius};
  const Vector3 axes[3] = {Vector3(s.axes[0], 0.0f), Vector3(s.axes[1], 0.0f), Vector3(0, 0, 1)};
  return Box::Make(Vector3(s.center, 0.0f), axes, Vector3(s.halfExtents, 0.0f));
}

}  // namespace

Bounds SweptBounds(const Shape3D& from, const Shape3D& to) {
  Bounds b = Union(BoundsOf(from), BoundsOf(to));
  if (SweepsExactly(from, to)) return b;
  // A turning shape can reach beyond both of its end poses.
  const int poses = PosesFor(from, to);
  for (int k = 1; k < poses; ++k)
    b = Union(b, BoundsOf(Between(from, to, static_cast<float>(k) / static_cast<float>(poses))));
  return b;
}

bool SweptOverlap(const Shape3D& from, const Shape3D& to, const Shape3D& other, float& time) {
  if (SweepsExactly(from, to)) {
    const Sphere& a = std::get<Sphere>(from);
    const Vector3 end = std::get<Sphere>(to).center;
    if (!Overlaps(Capsule{a.center, end, a.radius}, other)) return false;
    time = FirstTime([&](float t) {
      return Overlaps(Capsule{a.center, glm::mix(a.center, end, t), a.radius}, other);
    });
    return true;
  }
  const int poses = PosesFor(from, to);
  for (int k = 0; k <= poses; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(poses);
    if (Overlaps(Between(from, to, t), other)) {
      time = t;
      return true;
    }
  }
  return false;
}

bool SweptOverlap(const Shape3D& from, const Shape3D& to, const Shape3D& otherFrom,
                  const Shape3D& otherTo, float& time) {
  if (SweepsExactly(from, to) && SweepsExactly(otherFrom, otherTo)) {
    // Seen from the other sphere, this one moves by the difference of the two paths.
    const Sphere& a = std::get<Sphere>(from);
    const Sphere& b = std::get<Sphere>(otherFrom);
    const Vector3 relative = (std::get<Sphere>(to).center - a.center) - (std::get<Sphere>(otherTo).center - b.center);
    return SweptOverlap(Sphere{a.center, a.radius + b.radius},
                        Sphere{a.center + relative, a.radius + b.radius}, Sphere{b.center, 0.0f}, time);
  }
  const int poses = std::max(PosesFor(from, to), PosesFor(otherFrom, otherTo));
  for (int k = 0; k <= poses; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(poses);
    if (Overlaps(Between(from, to, t), Between(otherFrom, otherTo, t))) {
      time = t;
      return true;
    }
  }
  return false;
}

Bounds SweptBounds(const Shape2D& from, const Shape2D& to) {
  Bounds b = SweptBounds(Lift(from), Lift(to));
  b.min.z = b.max.z = 0.0f;
  return b;
}

bool SweptOverlap(const Shape2D& from, const Shape2D& to, const Shape2D& other, float& time) {
  return SweptOverlap(Lift(from), Lift(to), Lift(other), time);
}

bool SweptOverlap(const Shape2D& from, const Shape2D& to, const Shape2D& otherFrom,
                  const Shape2D& otherTo, float& time) {
  return SweptOverlap(Lift(from), Lift(to), Lift(otherFrom), Lift(otherTo), time);
}

}  // namespace engine::collision
