// Overlap and ray tests of the 3D shapes: spheres, boxes (slanted ones
// included) and capsules. The 2D shapes are in collision_shapes_2d.cpp, the
// swept tests of both in collision_sweeps.cpp.

#include "engine/collision_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace engine::collision {

namespace {

// Decides whether two shapes touch and where a ray first enters one, with Overlaps and Raycast
// choosing a helper by the kind held in the variant. Overlap comes down to a squared distance
// against a squared reach, except for two boxes, where a separating axis is sought. A capsule is
// treated as a segment with a radius, so its tests rest on the segment distance functions.
// Box::Make records whether the axes are slanted, and the box tests then take true face normals
// from SlabsOf. Touching counts as overlap, a ray that starts inside reports no hit, and ray
// directions must have unit length.
constexpr float kParallel = 1e-12f;

// The three pairs of faces of a box: outward unit normals and the distance of
// each face from the centre. For a box with right angles they are its axes and
// half extents.
struct Slabs {
  Vector3 normals[3];
  float half[3];
};

// On a slanted box an edge direction is not square to its face, so the normal is the cross product
// of the other two edges and the half extent shrinks to its part along that normal. With edges
// (1,0,0), (0.6,0.8,0) and (0,0,1), the first normal is (0.8,-0.6,0), and a half extent of 2
// becomes 1.6.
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
  // Each candidate below is the distance to a real point of the box, so taking the smallest is
  // right even when faces on the far side take part.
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
      // A face collapsed to a line or point has no plane coordinates to solve for; the edge loop
      // below still covers it.
      if (det <= kParallel) continue;
      const float ru = glm::dot(r, u), rv = glm::dot(r, v);
      // Solves for the foot of p as alpha * u + beta * v from the face's centre. u and v need not
      // be perpendicular, hence the uv terms; both results within -1 and 1 mean the foot lies on
      // the face.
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
  // Each round drops the end of the bracket that cannot hold the minimum and reuses one of the two
  // probes, so the distance is evaluated once per round. A probe at zero already touches the box,
  // and nothing smaller can be found.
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
  // The probes never land on the ends themselves, so both are evaluated here for a minimum at a or
  // b.
  return std::min({f1, f2, at(0.0f), at(1.0f)});
}

// Half the length of the box's shadow on the axis. It sums the edge vectors rather than the face
// normals, so it holds for slanted boxes too.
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
    // The comparison is strict so that touching boxes overlap: half extents of 1 with centres 2
    // apart give 2 > 2, which is no gap.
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

// Solves t * t + 2 * b * t + c = 0 for the nearer root, which assumes a unit direction. From 5
// units away straight at a radius of 2, b is -5, c is 21 and h is 4, so t is 3. t may be written
// even when the result is false.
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

// Clips the ray against the three slabs: it is inside the box from the latest entry to the
// earliest exit. The face of the latest entry supplies the normal.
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
      // A ray parallel to this slab never crosses its faces, so it either misses outright or is
      // not limited by this axis. Dividing by d here would give useless values.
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
    // The strict comparison keeps the earlier axis when the ray enters exactly through an edge or
    // corner.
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
  // A point-like segment has no side, and a ray running along the axis can only enter through a
  // cap, so both leave the work to the spheres below.
  if (baba > kParallel && k > 1e-9f * baba) {
    // The side of the cylinder around the segment.
    const float bb = baba * rdoa - baoa * bard;
    // The terms are scaled by baba to avoid normalising the axis. For a segment from (0,0,0) to
    // (0,4,0), radius 1 and a ray from (5,2,0) along (-1,0,0), k is 16, bb is -80, cc is 384 and h
    // is 256, so tc is 4.
    const float cc = baba * oaoa - baoa * baoa - r * r * baba;
    const float h = bb * bb - k * cc;
    if (h >= 0.0f) {
      const float tc = (-bb - std::sqrt(h)) / k;
      const float y = baoa + tc * bard;
      // y is the position along the axis times its length, so 0 to baba spans the segment. Hits
      // beyond that range belong to the caps.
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

// The axes are copied without normalising, and the tests treat them as unit vectors. The sheared
// flag is worked out from them here, so a box with changed axes should be built again through
// Make.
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
  // A segment of no length would divide by zero; returning a lets a capsule with equal ends act as
  // a sphere.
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
      // For parallel segments any s is a valid start, so 0 is taken and the clamping of t below
      // corrects it.
      s = denom > kParallel ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // When t leaves the segment it is pinned to that end and s is solved again for the pinned
      // point; keeping the old s would give too large a distance.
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

// Each axis adds only the part of the offset beyond its half extent, so a point inside gives zero.
// With a half extent of 1 and an offset of 3 along one axis, the result is 4. Half extents must
// not be negative, as std::clamp needs ordered limits.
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
    // Adding the absolute edge vectors reaches the furthest corner on each world axis, slanted or
    // not.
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
  // The cases below rely on the variant listing Sphere, then Box, then Capsule. With another order
  // some pair would reach a std::get of the wrong kind, which throws.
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

// contact is written only on a hit, and a hit at exactly maxDistance counts.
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
  // A shape with zero radius leaves no direction from its centre or segment to the hit, so the
  // normal faces back along the ray.
  contact.normal = lengthSq > 0.0f ? normal / std::sqrt(lengthSq) : -ray.direction;
  return true;
}

}  // namespace engine::collision
