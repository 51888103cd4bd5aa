#include "engine/collision_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace engine::collision {

namespace {

constexpr float kParallel = 1e-12f;

// Squared distance from p to the box, and the closest point of the box.
float BoxPointDistanceSquared(const Shape3D& box, const Vector3& p, Vector3* closest = nullptr) {
  const Vector3 d = p - box.center;
  Vector3 q = box.center;
  float distSq = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float along = glm::dot(d, box.axes[i]);
    const float clamped = std::clamp(along, -box.halfExtents[i], box.halfExtents[i]);
    distSq += (along - clamped) * (along - clamped);
    q += box.axes[i] * clamped;
  }
  if (closest) *closest = q;
  return distSq;
}

// The distance from a point moving along a segment to a convex box is convex in
// the segment parameter, so a golden-section search finds its minimum.
float SegmentBoxDistanceSquared(const Vector3& a, const Vector3& b, const Shape3D& box) {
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

float ProjectedRadius(const Shape3D& box, const Vector3& axis) {
  return box.halfExtents.x * std::abs(glm::dot(box.axes[0], axis)) +
         box.halfExtents.y * std::abs(glm::dot(box.axes[1], axis)) +
         box.halfExtents.z * std::abs(glm::dot(box.axes[2], axis));
}

// Separating-axis test: the face normals of both boxes and their nine cross products.
bool BoxBox(const Shape3D& a, const Shape3D& b) {
  const Vector3 t = b.center - a.center;
  auto separated = [&](const Vector3& axis) {
    return std::abs(glm::dot(t, axis)) > ProjectedRadius(a, axis) + ProjectedRadius(b, axis);
  };
  for (const Vector3& axis : a.axes)
    if (separated(axis)) return false;
  for (const Vector3& axis : b.axes)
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

bool RayBox(const Shape3D& box, const Ray& ray, float& t, Vector3& normal) {
  const Vector3 rel = ray.origin - box.center;
  float enter = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  int enterAxis = -1;
  float enterSign = 1.0f;
  for (int i = 0; i < 3; ++i) {
    const float o = glm::dot(rel, box.axes[i]);
    const float d = glm::dot(ray.direction, box.axes[i]);
    const float h = box.halfExtents[i];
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
  normal = box.axes[enterAxis] * enterSign;
  return true;
}

bool RayCapsule(const Shape3D& capsule, const Ray& ray, float& t) {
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

}  // namespace

Shape3D Shape3D::Sphere(const Vector3& center, float radius) {
  Shape3D s;
  s.kind = ShapeKind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

Shape3D Shape3D::Box(const Vector3& center, const Vector3 (&axes)[3], const Vector3& halfExtents) {
  Shape3D s;
  s.kind = ShapeKind::Box;
  s.center = center;
  for (int i = 0; i < 3; ++i) s.axes[i] = axes[i];
  s.halfExtents = halfExtents;
  return s;
}

Shape3D Shape3D::Capsule(const Vector3& a, const Vector3& b, float radius) {
  Shape3D s;
  s.kind = ShapeKind::Capsule;
  s.a = a;
  s.b = b;
  s.center = (a + b) * 0.5f;
  s.radius = radius;
  return s;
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

Bounds BoundsOf(const Shape3D& shape) {
  switch (shape.kind) {
    case ShapeKind::Sphere: {
      const Vector3 r(shape.radius);
      return {shape.center - r, shape.center + r};
    }
    case ShapeKind::Box: {
      Vector3 extent(0.0f);
      for (int i = 0; i < 3; ++i) extent += glm::abs(shape.axes[i]) * shape.halfExtents[i];
      return {shape.center - extent, shape.center + extent};
    }
    case ShapeKind::Capsule: {
      const Vector3 r(shape.radius);
      return {glm::min(shape.a, shape.b) - r, glm::max(shape.a, shape.b) + r};
    }
  }
  return {};
}

bool Overlaps(const Shape3D& first, const Shape3D& second) {
  // Order the pair so that each combination has one case below.
  const Shape3D* s = &first;
  const Shape3D* o = &second;
  if (static_cast<int>(s->kind) > static_cast<int>(o->kind)) std::swap(s, o);
  switch (s->kind) {
    case ShapeKind::Sphere: {
      const float reach = s->radius + o->radius;
      switch (o->kind) {
        case ShapeKind::Sphere: {
          const Vector3 d = s->center - o->center;
          return glm::dot(d, d) <= reach * reach;
        }
        case ShapeKind::Box:
          return BoxPointDistanceSquared(*o, s->center) <= s->radius * s->radius;
        case ShapeKind::Capsule: {
          const Vector3 d = s->center - ClosestPointOnSegment(s->center, o->a, o->b);
          return glm::dot(d, d) <= reach * reach;
        }
      }
      break;
    }
    case ShapeKind::Box:
      if (o->kind == ShapeKind::Box) return BoxBox(*s, *o);
      return SegmentBoxDistanceSquared(o->a, o->b, *s) <= o->radius * o->radius;
    case ShapeKind::Capsule: {
      const float reach = s->radius + o->radius;
      return SegmentSegmentDistanceSquared(s->a, s->b, o->a, o->b) <= reach * reach;
    }
  }
  return false;
}

bool Raycast(const Shape3D& shape, const Ray& ray, float maxDistance, RayContact& contact) {
  float t = 0.0f;
  Vector3 normal(0.0f);
  bool hit = false;
  switch (shape.kind) {
    case ShapeKind::Sphere:
      hit = RaySphere(shape.center, shape.radius, ray, t);
      if (hit) normal = ray.PointAt(t) - shape.center;
      break;
    case ShapeKind::Box:
      hit = RayBox(shape, ray, t, normal);
      break;
    case ShapeKind::Capsule:
      hit = RayCapsule(shape, ray, t);
      if (hit) {
        const Vector3 p = ray.PointAt(t);
        normal = p - ClosestPointOnSegment(p, shape.a, shape.b);
      }
      break;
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

}  // namespace engine::collision
