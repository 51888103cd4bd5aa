#pragma once
// World-space shapes and the overlap and ray tests between them, for the 3D and
// 2D physics worlds. Touching counts as overlapping.

#include <cstdint>

#include "engine/math.hpp"

namespace engine {

// A half line: origin and a unit direction.
struct Ray {
  Vector3 origin{0, 0, 0};
  Vector3 direction{0, 0, 1};
  Vector3 PointAt(float distance) const { return origin + direction * distance; }
};

namespace collision {

struct Bounds {
  Vector3 min{0, 0, 0};
  Vector3 max{0, 0, 0};
};

inline bool BoundsOverlap(const Bounds& a, const Bounds& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
         a.min.z <= b.max.z && b.min.z <= a.max.z;
}

enum class ShapeKind : uint8_t { Sphere, Box, Capsule };

// One 3D shape in world space. Sphere: center, radius. Box: center, unit axes,
// half extents along them. Capsule: the segment a-b and radius.
struct Shape3D {
  ShapeKind kind = ShapeKind::Sphere;
  Vector3 center{0, 0, 0};
  Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vector3 halfExtents{0.5f, 0.5f, 0.5f};
  float radius = 0.5f;
  Vector3 a{0, 0, 0};
  Vector3 b{0, 0, 0};

  static Shape3D Sphere(const Vector3& center, float radius);
  static Shape3D Box(const Vector3& center, const Vector3 (&axes)[3], const Vector3& halfExtents);
  static Shape3D Capsule(const Vector3& a, const Vector3& b, float radius);
};

Bounds BoundsOf(const Shape3D& shape);
bool Overlaps(const Shape3D& first, const Shape3D& second);

// Where a ray first enters the shape, within maxDistance. A ray that starts
// inside a shape does not hit it.
struct RayContact {
  float distance = 0;
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 0, 0};
};
bool Raycast(const Shape3D& shape, const Ray& ray, float maxDistance, RayContact& contact);

// Closest point of the segment a-b to p.
Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b);
// Squared distance between the segments p1-q1 and p2-q2.
float SegmentSegmentDistanceSquared(const Vector3& p1, const Vector3& q1, const Vector3& p2,
                                    const Vector3& q2);

enum class ShapeKind2D : uint8_t { Circle, Box };

// One 2D shape in the world's x-y plane. Circle: center, radius. Box: center,
// unit axes, half extents along them.
struct Shape2D {
  ShapeKind2D kind = ShapeKind2D::Circle;
  Vector2 center{0, 0};
  Vector2 axes[2] = {{1, 0}, {0, 1}};
  Vector2 halfExtents{0.5f, 0.5f};
  float radius = 0.5f;

  static Shape2D Circle(const Vector2& center, float radius);
  static Shape2D Box(const Vector2& center, float angleRadians, const Vector2& halfExtents);
};

Bounds BoundsOf(const Shape2D& shape);  // z is 0 at both ends
bool Overlaps(const Shape2D& first, const Shape2D& second);

}  // namespace collision
}  // namespace engine
