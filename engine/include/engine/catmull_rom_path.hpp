#pragma once
// A smooth path through given points in 3D (uniform Catmull-Rom), walked at an
// even speed: each segment between two points is measured in `resolution`
// straight pieces, and a fraction of the way maps to that fraction of the
// measured length. The path passes exactly through every point.

#include <span>
#include <vector>

#include "engine/math.hpp"

namespace engine {

class CatmullRomPath {
 public:
  CatmullRomPath() = default;
  // Fewer than two points make a path that stays on its one point (or at the origin).
  CatmullRomPath(std::vector<Vector3> points, int resolution);
  // The same, made again in this path's own storage: no allocation once it
  // has held as many points.
  void Assign(std::span<const Vector3> points, int resolution);

  // The point `fraction` of the measured length along the path, clamped to [0, 1].
  Vector3 Evaluate(float fraction) const;
  // The spline itself at parameter u in [0, segments]: u = i is the i-th point.
  Vector3 EvaluateSpline(float u) const;

  float Length() const { return lengths_.empty() ? 0.0f : lengths_.back(); }
  int Resolution() const { return resolution_; }
  const std::vector<Vector3>& Points() const { return points_; }
  size_t SegmentCount() const { return points_.size() < 2 ? 0 : points_.size() - 1; }

 private:
  void Measure();

  std::vector<Vector3> points_;
  int resolution_ = 1;
  std::vector<float> lengths_;  // measured length up to each sample
};

}  // namespace engine
