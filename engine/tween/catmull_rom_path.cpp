#include "engine/catmull_rom_path.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

CatmullRomPath::CatmullRomPath(std::vector<Vector3> points, int resolution)
    : points_(std::move(points)), resolution_(std::max(1, resolution)) {
  Measure();
}

void CatmullRomPath::Assign(std::span<const Vector3> points, int resolution) {
  points_.assign(points.begin(), points.end());
  resolution_ = std::max(1, resolution);
  lengths_.clear();
  Measure();
}

namespace {

// One segment's curve as its polynomial's terms, each worked out once: a point
// on it comes out the same, to the last bit, as the whole formula would give.
struct SegmentCurve {
  Vector3 start2, slope, bend, twist;  // 2 p1, and the factors of t, t^2 and t^3

  SegmentCurve(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3)
      : start2(2.0f * p1),
        slope(p2 - p0),
        bend(2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3),
        twist(3.0f * p1 - p0 - 3.0f * p2 + p3) {}

  Vector3 At(float t) const {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * (start2 + slope * t + bend * t2 + twist * t3);
  }
};

// The segment that parameter u falls in; u becomes how far into it.
size_t SegmentAt(float& u, size_t segments) {
  u = std::clamp(u, 0.0f, static_cast<float>(segments));
  size_t s = static_cast<size_t>(u);
  if (s >= segments) s = segments - 1;
  u -= static_cast<float>(s);
  return s;
}

SegmentCurve CurveOf(const std::vector<Vector3>& points, size_t s) {
  const Vector3& p1 = points[s];
  const Vector3& p2 = points[s + 1];
  // Past either end the curve runs on as if mirrored through the end point.
  const Vector3 p0 = s > 0 ? points[s - 1] : 2.0f * p1 - p2;
  const Vector3 p3 = s + 2 < points.size() ? points[s + 2] : 2.0f * p2 - p1;
  return SegmentCurve(p0, p1, p2, p3);
}

}  // namespace

void CatmullRomPath::Measure() {
  const size_t segments = SegmentCount();
  if (segments == 0) return;
  const size_t samples = segments * static_cast<size_t>(resolution_);
  lengths_.resize(samples + 1);
  lengths_[0] = 0.0f;
  Vector3 previous = points_.front();
  // Samples come segment by segment: each segment's terms are worked out once.
  size_t segment = 0;
  SegmentCurve curve = CurveOf(points_, 0);
  for (size_t i = 1; i <= samples; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(resolution_);
    const size_t s = SegmentAt(t, segments);
    if (s != segment) {
      segment = s;
      curve = CurveOf(points_, s);
    }
    const Vector3 p = curve.At(t);
    lengths_[i] = lengths_[i - 1] + glm::length(p - previous);
    previous = p;
  }
}

Vector3 CatmullRomPath::EvaluateSpline(float u) const {
  if (points_.empty()) return Vector3(0.0f);
  const size_t segments = SegmentCount();
  if (segments == 0) return points_.front();
  const size_t s = SegmentAt(u, segments);
  return CurveOf(points_, s).At(u);
}

Vector3 CatmullRomPath::Evaluate(float fraction) const {
  if (points_.empty()) return Vector3(0.0f);
  if (lengths_.empty() || fraction <= 0.0f) return points_.front();
  if (fraction >= 1.0f) return points_.back();
  const float total = lengths_.back();
  if (total <= 0.0f) return points_.front();
  const float wanted = fraction * total;
  // First sample at or past the wanted length; the piece before it holds the point.
  const auto it = std::lower_bound(lengths_.begin(), lengths_.end(), wanted);
  const size_t hi = std::max<size_t>(1, static_cast<size_t>(it - lengths_.begin()));
  const size_t lo = hi - 1;
  const float piece = lengths_[hi] - lengths_[lo];
  const float within = piece > 0.0f ? (wanted - lengths_[lo]) / piece : 0.0f;
  return EvaluateSpline((static_cast<float>(lo) + within) / static_cast<float>(resolution_));
}

}  // namespace engine
