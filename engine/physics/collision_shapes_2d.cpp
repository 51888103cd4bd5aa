// Overlap tests of the 2D shapes in the world's x-y plane: circles and turned boxes.

#include <algorithm>
#include <cmath>

#include "engine/collision_shapes.hpp"

namespace engine::collision {

// Builds circles and turned boxes and tests them for overlap, with the kind choosing the test. Box
// turns its angle into two perpendicular unit axes, which the distance, projection and bounds code
// rely on without checking. Circles compare squared distances, two boxes look for a separating
// axis, and a mixed pair measures from the circle's centre to the box. Touching counts as overlap.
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
    // Only the part beyond the half extent counts, so a centre inside the box gives zero.
    const float clamped = std::clamp(along, -box.halfExtents[i], box.halfExtents[i]);
    distSq += (along - clamped) * (along - clamped);
  }
  return distSq;
}

float ProjectedRadius2D(const Shape2D& box, const Vector2& axis) {
  return box.halfExtents.x * std::abs(glm::dot(box.axes[0], axis)) +
         box.halfExtents.y * std::abs(glm::dot(box.axes[1], axis));
}

// In the plane the edge directions of both boxes are the only axes that can separate them, so no
// cross products are needed.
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
  // Exactly one of the two is a circle here, so the order of the arguments does not matter.
  const Shape2D& circle = first.kind == ShapeKind2D::Circle ? first : second;
  const Shape2D& box = first.kind == ShapeKind2D::Circle ? second : first;
  return BoxPointDistanceSquared2D(box, circle.center) <= circle.radius * circle.radius;
}

}  // namespace engine::collision
