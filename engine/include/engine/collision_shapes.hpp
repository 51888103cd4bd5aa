#pragma once
// World-space shapes and the overlap and ray tests between them, for the 3D and
// 2D physics worlds. Touching counts as overlapping.

#include <cstdint>
#include <variant>

#include "engine/math.hpp"

namespace engine {

namespace collision {

struct Bounds {
  Vector3 min{0, 0, 0};
  Vector3 max{0, 0, 0};
};

inline bool BoundsOverlap(const Bounds& a, const Bounds& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
         a.min.z <= b.max.z && b.min.z <= a.max.z;
}
inline Bounds Union(const Bounds& a, const Bounds& b) {
  return {glm::min(a.min, b.min), glm::max(a.max, b.max)};
}

struct Sphere {
  Vector3 center{0, 0, 0};
  float radius = 0.5f;
};

// The segment a-b grown by radius.
struct Capsule {
  Vector3 a{0, 0, 0};
  Vector3 b{0, 0, 0};
  float radius = 0.5f;
};

// A box: the centre plus or minus halfExtents[i] along each unit edge
// direction axes[i]. Under a turned, unevenly scaled parent the edges are not
// at right angles (a slanted box, `sheared`); the tests keep that true shape.
struct Box {
  Vector3 center{0, 0, 0};
  Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vector3 halfExtents{0.5f, 0.5f, 0.5f};
  bool sheared = false;

  // Sets `sheared` from the axes.
  static Box Make(const Vector3& center, const Vector3 (&axes)[3], const Vector3& halfExtents);
};

// One 3D shape in world space.
using Shape3D = std::variant<Sphere, Box, Capsule>;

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
// Squared distance from p to the box (0 inside), slanted boxes included.
float BoxPointDistanceSquared(const Box& box, const Vector3& p);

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

// --- sweeps ---------------------------------------------------------------------
// A shape moving over one step, from its pose `from` to its pose `to`, tested
// against another shape that stands or moves over the same step.
// A sphere or circle that keeps its size is swept exactly (the capsule or
// stadium its path covers); other shapes are tested at poses along the way no
// further apart than their own thinnest half size, so a pass through the
// middle of the other shape is always found and only a graze by an edge can be
// missed. On a hit, `time` is where along the step the two first meet, 0 to 1.

// Bounds of everything the shape covers on its way.
Bounds SweptBounds(const Shape3D& from, const Shape3D& to);
Bounds SweptBounds(const Shape2D& from, const Shape2D& to);
// The other shape standing where it is now:
bool SweptOverlap(const Shape3D& from, const Shape3D& to, const Shape3D& other, float& time);
bool SweptOverlap(const Shape2D& from, const Shape2D& to, const Shape2D& other, float& time);
// Both shapes moving over the same step:
bool SweptOverlap(const Shape3D& from, const Shape3D& to, const Shape3D& otherFrom,
                  const Shape3D& otherTo, float& time);
bool SweptOverlap(const Shape2D& from, const Shape2D& to, const Shape2D& otherFrom,
                  const Shape2D& otherTo, float& time);

}  // namespace collision
}  // namespace engine
