#include "engine/collision_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace engine::collision {

namespace {

constexpr float kParallel = 1e-12f;

// The three pairs of faces of a box: outward unit normals and the distance of
// each face from the centre. For a box with right angles they are its axes and
// half extents.
struct Slabs {
  Vector3 normals[3];
  float half[3];
};

Slabs SlabsOf(const Box& box) {
  Slabs s;
  for (int i = 0; i < 3; ++i) {
    s.normals[i] = box.axes[i];
    s.half[i] = box.halfExtents[i];
    if (!box.sheared) continue;
    const Vector3 n = glm::cross(box.axes[(i + 1) % 3], box.axes[(i + 2) % 3]);
    const float length = glm::length(n);
    if (length < 1e-6f) continue;  // flattened: its volume is gone, keep the edge direction
    s.normals[i] = n / length;
    s.half[i] = box.halfExtents[i] * std::abs(glm::dot(box.axes[i], s.normals[i]));
  }
  return s;
}

// Squared distance from p to a slanted box: zero inside, else the nearest of
// its six faces (where p lies over the face) and twelve edges.
float SlantedBoxPointDistanceSquared(const Box& box, const Vector3& p) {
  const Slabs slabs = SlabsOf(box);
  const Vector3 rel = p - box.center;
  bool inside = true;
  for (int i = 0; i < 3 && inside; ++i) inside = std::abs(glm::dot(rel, slabs.normals[i])) <= slabs.half[i];
  if (inside) return 0.0f;
  float best = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    const Vector3 u = box.axes[(i + 1) % 3] * box.halfExtents[(i + 1) % 3];
    const Vector3 v = box.axes[(i + 2) % 3] * box.halfExtents[(i + 2) % 3];
    const Vector3 w = box.axes[i] * box.halfExtents[i];
    const float uu = glm::dot(u, u), uv = glm::dot(u, v), vv = glm::dot(v, v);
    const float det = uu * vv - uv * uv;
    for (float side : {-1.0f, 1.0f}) {
      // Over the face: p's foot on the face's plane falls inside the parallelogram.
      const Vector3 r = p - (box.center + w * side);
      if (det <= kParallel) continue;
      const float ru = glm::dot(r, u), rv = glm::dot(r, v);
      const float alpha = (ru * vv - rv * uv) / det;
      const float beta = (rv * uu - ru * uv) / det;
      if (std::abs(alpha) <= 1.0f && std::abs(beta) <= 1.0f) {
        const float d = glm::dot(r, slabs.normals[i]);
        best = std::min(best, d * d);
      }
    }
    // The four edges along w.
    for (float su : {-1.0f, 1.0f}) {
      for (float sv : {-1.0f, 1.0f}) {
        const Vector3 mid = box.center + u * su + v * sv;
        const Vector3 q = ClosestPointOnSegment(p, mid - w, mid + w);
        best = std::min(best, glm::dot(p - q, p - q));
      }
    }
  }
  return best;
}

// The distance from a point moving along a segment to a convex box is convex in
// the segment parameter, so a golden-section search finds its minimum.
float SegmentBoxDistanceSquared(const Vector3& a, const Vector3& b, const Box& box) {
  constexpr float kGolden = 0.6180339887f;
  float lo = 0.0f;
  float hi = 1.0f;
  auto at = [&](float t) { return BoxPointDistanceSquared(box, a + (b - a) * t); };
  float x1 = hi - kGolden * (hi - lo);
  float x2 = lo + kGolden * (hi - lo);
  float f1 = at(x1);
  float f2 = at(x2);
  for (int i = 0; i < 48 && f1 > 0.0f && f2 > 0.0f; ++i) {
    if (f1 < f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - kGolden * (hi - lo);
      f1 = at(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + kGolden * (hi - lo);
      f2 = at(x2);
    }
  }
  return std::min({f1, f2, at(0.0f), at(1.0f)});
}

float ProjectedRadius(const Box& box, const Vector3& axis) {
  return box.halfExtents.x * std::abs(glm::dot(box.axes[0], axis)) +
         box.halfExtents.y * std::abs(glm::dot(box.axes[1], axis)) +
         box.halfExtents.z * std::abs(glm::dot(box.axes[2], axis));
}

// Separating-axis test: the face normals of both boxes and the cross products
// of their edge directions.
bool BoxBox(const Box& a, const Box& b) {
  const Vector3 t = b.center - a.center;
  auto separated = [&](const Vector3& axis) {
    return std::abs(glm::dot(t, axis)) > ProjectedRadius(a, axis) + ProjectedRadius(b, axis);
  };
  const Slabs sa = SlabsOf(a);
  const Slabs sb = SlabsOf(b);
  for (const Vector3& axis : sa.normals)
    if (separated(axis)) return false;
  for (const Vector3& axis : sb.normals)
    if (separated(axis)) return false;
  for (const Vector3& u : a.axes) {
    for (const Vector3& v : b.axes) {
      const Vector3 axis = glm::cross(u, v);
      const float lengthSq = glm::dot(axis, axis);
      if (lengthSq < 1e-10f) continue;  // parallel edges: the face axes already decided
      if (separated(axis / std::sqrt(lengthSq))) return false;
    }
  }
  return true;
}

bool RaySphere(const Vector3& center, float radius, const Ray& ray, float& t) {
  const Vector3 oc = ray.origin - center;
  const float c = glm::dot(oc, oc) - radius * radius;
  if (c < 0.0f) return false;  // starts inside
  const float b = glm::dot(oc, ray.direction);
  const float h = b * b - c;
  if (h < 0.0f) return false;
  t = -b - std::sqrt(h);
  return t >= 0.0f;
}

bool RayBox(const Box& box, const Ray& ray, float& t, Vector3& normal) {
  const Slabs slabs = SlabsOf(box);
  const Vector3 rel = ray.origin - box.center;
  float enter = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  int enterAxis = -1;
  float enterSign = 1.0f;
  for (int i = 0; i < 3; ++i) {
    const float o = glm::dot(rel, slabs.normals[i]);
    const float d = glm::dot(ray.direction, slabs.normals[i]);
    const float h = slabs.half[i];
    if (std::abs(d) < kParallel) {
      if (std::abs(o) > h) return false;
      continue;
    }
    float t1 = (-h - o) / d;
    float t2 = (h - o) / d;
    float sign = -1.0f;  // entering through the face on the negative side
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1.0f;
    }
    if (t1 > enter) {
      enter = t1;
      enterAxis = i;
      enterSign = sign;
    }
    exit = std::min(exit, t2);
    if (enter > exit) return false;
  }
  // No entry, or an entry behind the origin: the ray starts inside or points away.
  if (enterAxis < 0 || enter < 0.0f) return false;
  t = enter;
  normal = slabs.normals[enterAxis] * enterSign;
  return true;
}

bool RayCapsule(const Capsule& capsule, const Ray& ray, float& t) {
  const Vector3& a = capsule.a;
  const Vector3& b = capsule.b;
  const float r = capsule.radius;
  const Vector3 nearest = ClosestPointOnSegment(ray.origin, a, b);
  if (glm::dot(ray.origin - nearest, ray.origin - nearest) < r * r) return false;  // inside
  const Vector3 ba = b - a;
  const Vector3 oa = ray.origin - a;
  const float baba = glm::dot(ba, ba);
  const float bard = glm::dot(ba, ray.direction);
  const float baoa = glm::dot(ba, oa);
  const float rdoa = glm::dot(ray.direction, oa);
  const float oaoa = glm::dot(oa, oa);
  const float k = baba - bard * bard;
  bool found = false;
  float best = std::numeric_limits<float>::infinity();
  if (baba > kParallel && k > 1e-9f * baba) {
    // The side of the cylinder around the segment.
    const float bb = baba * rdoa - baoa * bard;
    const float cc = baba * oaoa - baoa * baoa - r * r * baba;
    const float h = bb * bb - k * cc;
    if (h >= 0.0f) {
      const float tc = (-bb - std::sqrt(h)) / k;
      const float y = baoa + tc * bard;
      if (tc >= 0.0f && y > 0.0f && y < baba) {
        best = tc;
        found = true;
      }
    }
  }
  // The two end caps.
  for (const Vector3* end : {&a, &b}) {
    float ts = 0.0f;
    if (RaySphere(*end, r, ray, ts) && ts < best) {
      best = ts;
      found = true;
    }
  }
  if (found) t = best;
  return found;
}

bool SphereCapsule(const Sphere& s, const Capsule& c) {
  const Vector3 d = s.center - ClosestPointOnSegment(s.center, c.a, c.b);
  const float reach = s.radius + c.radius;
  return glm::dot(d, d) <= reach * reach;
}

}  // namespace

Box Box::Make(const Vector3& center, const Vector3 (&axes)[3], const Vector3& halfExtents) {
  Box box;
  box.center = center;
  for (int i = 0; i < 3; ++i) box.axes[i] = axes[i];
  box.halfExtents = halfExtents;
  constexpr float kSquare = 1e-4f;
  box.sheared = std::abs(glm::dot(axes[0], axes[1])) > kSquare ||
                std::abs(glm::dot(axes[1], axes[2])) > kSquare ||
                std::abs(glm::dot(axes[0], axes[2])) > kSquare;
  return box;
}

Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 ab = b - a;
  const float lengthSq = glm::dot(ab, ab);
  if (lengthSq <= kParallel) return a;
  const float t = std::clamp(glm::dot(p - a, ab) / lengthSq, 0.0f, 1.0f);
  return a + ab * t;
}

float SegmentSegmentDistanceSquared(const Vector3& p1, const Vector3& q1, const Vector3& p2,
                                    const Vector3& q2) {
  const Vector3 d1 = q1 - p1;
  const Vector3 d2 = q2 - p2;
  const Vector3 r = p1 - p2;
  const float a = glm::dot(d1, d1);
  const float e = glm::dot(d2, d2);
  const float f = glm::dot(d2, r);
  float s = 0.0f;
  float t = 0.0f;
  if (a <= kParallel && e <= kParallel) {
    return glm::dot(r, r);
  }
  if (a <= kParallel) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kParallel) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      s = denom > kParallel ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  const Vector3 diff = (p1 + d1 * s) - (p2 + d2 * t);
  return glm::dot(diff, diff);
}

float BoxPointDistanceSquared(const Box& box, const Vector3& p) {
  if (box.sheared) return SlantedBoxPointDistanceSquared(box, p);
  const Vector3 d = p - box.center;
  float distSq = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float along = glm::dot(d, box.axes[i]);
    const float clamped = std::clamp(along, -box.halfExtents[i], box.halfExtents[i]);
    distSq += (along - clamped) * (along - clamped);
  }
  return distSq;
}

Bounds BoundsOf(const Shape3D& shape) {
  if (const Sphere* s = std::get_if<Sphere>(&shape)) {
    const Vector3 r(s->radius);
    return {s->center - r, s->center + r};
  }
  if (const Box* b = std::get_if<Box>(&shape)) {
    Vector3 extent(0.0f);
    for (int i = 0; i < 3; ++i) extent += glm::abs(b->axes[i]) * b->halfExtents[i];
    return {b->center - extent, b->center + extent};
  }
  const Capsule& c = std::get<Capsule>(shape);
  const Vector3 r(c.radius);
  return {glm::min(c.a, c.b) - r, glm::max(c.a, c.b) + r};
}

bool Overlaps(const Shape3D& first, const Shape3D& second) {
  // Order the pair so that each combination has one case below.
  const Shape3D* s = &first;
  const Shape3D* o = &second;
  if (s->index() > o->index()) std::swap(s, o);
  if (const Sphere* sphere = std::get_if<Sphere>(s)) {
    if (const Sphere* other = std::get_if<Sphere>(o)) {
      const Vector3 d = sphere->center - other->center;
      const float reach = sphere->radius + other->radius;
      return glm::dot(d, d) <= reach * reach;
    }
    if (const Box* box = std::get_if<Box>(o))
      return BoxPointDistanceSquared(*box, sphere->center) <= sphere->radius * sphere->radius;
    return SphereCapsule(*sphere, std::get<Capsule>(*o));
  }
  if (const Box* box = std::get_if<Box>(s)) {
    if (const Box* other = std::get_if<Box>(o)) return BoxBox(*box, *other);
    const Capsule& c = std::get<Capsule>(*o);
    return SegmentBoxDistanceSquared(c.a, c.b, *box) <= c.radius * c.radius;
  }
  const Capsule& c = std::get<Capsule>(*s);
  const Capsule& d = std::get<Capsule>(*o);
  const float reach = c.radius + d.radius;
  return SegmentSegmentDistanceSquared(c.a, c.b, d.a, d.b) <= reach * reach;
}

bool Raycast(const Shape3D& shape, const Ray& ray, float maxDistance, RayContact& contact) {
  float t = 0.0f;
  Vector3 normal(0.0f);
  bool hit = false;
  if (const Sphere* s = std::get_if<Sphere>(&shape)) {
    hit = RaySphere(s->center, s->radius, ray, t);
    if (hit) normal = ray.PointAt(t) - s->center;
  } else if (const Box* b = std::get_if<Box>(&shape)) {
    hit = RayBox(*b, ray, t, normal);
  } else {
    const Capsule& c = std::get<Capsule>(shape);
    hit = RayCapsule(c, ray, t);
    if (hit) {
      const Vector3 p = ray.PointAt(t);
      normal = p - ClosestPointOnSegment(p, c.a, c.b);
    }
  }
  if (!hit || t > maxDistance) return false;
  contact.distance = t;
  contact.point = ray.PointAt(t);
  const float lengthSq = glm::dot(normal, normal);
  contact.normal = lengthSq > 0.0f ? normal / std::sqrt(lengthSq) : -ray.direction;
  return true;
}

// --- 2D -----------------------------------------------------------------------

Shape2D Shape2D::Circle(const Vector2& center, float radius) {
  Shape2D s;
  s.kind = ShapeKind2D::Circle;
  s.center = center;
  s.radius = radius;
  return s;
}

Shape2D Shape2D::Box(const Vector2& center, float angleRadians, const Vector2& halfExtents) {
  Shape2D s;
  s.kind = ShapeKind2D::Box;
  s.center = center;
  const float c = std::cos(angleRadians);
  const float n = std::sin(angleRadians);
  s.axes[0] = {c, n};
  s.axes[1] = {-n, c};
  s.halfExtents = halfExtents;
  return s;
}

namespace {

float BoxPointDistanceSquared2D(const Shape2D& box, const Vector2& p) {
  const Vector2 d = p - box.center;
  float distSq = 0.0f;
  for (int i = 0; i < 2; ++i) {
    const float along = glm::dot(d, box.axes[i]);
    const float clamped = std::clamp(along, -box.halfExtents[i], box.halfExtents[i]);
    distSq += (along - clamped) * (along - clamped);
  }
  return distSq;
}

float ProjectedRadius2D(const Shape2D& box, const Vector2& axis) {
  return box.halfExtents.x * std::abs(glm::dot(box.axes[0], axis)) +
         box.halfExtents.y * std::abs(glm::dot(box.axes[1], axis));
}

bool BoxBox2D(const Shape2D& a, const Shape2D& b) {
  const Vector2 t = b.center - a.center;
  for (const Shape2D* box : {&a, &b})
    for (const Vector2& axis : box->axes)
      if (std::abs(glm::dot(t, axis)) > ProjectedRadius2D(a, axis) + ProjectedRadius2D(b, axis))
        return false;
  return true;
}

}  // namespace

Bounds BoundsOf(const Shape2D& shape) {
  Vector2 extent(shape.radius);
  if (shape.kind == ShapeKind2D::Box)
    extent = glm::abs(shape.axes[0]) * shape.halfExtents.x +
             glm::abs(shape.axes[1]) * shape.halfExtents.y;
  return {Vector3(shape.center - extent, 0.0f), Vector3(shape.center + extent, 0.0f)};
}

bool Overlaps(const Shape2D& first, const Shape2D& second) {
  if (first.kind == ShapeKind2D::Circle && second.kind == ShapeKind2D::Circle) {
    const Vector2 d = first.center - second.center;
    const float reach = first.radius + second.radius;
    return glm::dot(d, d) <= reach * reach;
  }
  if (first.kind == ShapeKind2D::Box && second.kind == ShapeKind2D::Box)
    return BoxBox2D(first, second);
  const Shape2D& circle = first.kind == ShapeKind2D::Circle ? first : second;
  const Shape2D& box = first.kind == ShapeKind2D::Circle ? second : first;
  return BoxPointDistanceSquared2D(box, circle.center) <= circle.radius * circle.radius;
}

// --- sweeps -------------------------------------------------------------------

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
