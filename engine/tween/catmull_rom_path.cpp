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

void CatmullRomPath::Measure() {
  const size_t segments = SegmentCount();
  if (segments == 0) return;
  const size_t samples = segments * static_cast<size_t>(resolution_);
  lengths_.reserve(samples + 1);
  lengths_.push_back(0.0f);
  Vector3 previous = points_.front();
  for (size_t i = 1; i <= samples; ++i) {
    const Vector3 p = EvaluateSpline(static_cast<float>(i) / static_cast<float>(resolution_));
    lengths_.push_back(lengths_.back() + glm::length(p - previous));
    previous = p;
  }
}

Vector3 CatmullRomPath::EvaluateSpline(float u) const {
  if (points_.empty()) return Vector3(0.0f);
  const size_t segments = SegmentCount();
  if (segments == 0) return points_.front();
  u = std::clamp(u, 0.0f, static_cast<float>(segments));
  size_t s = static_cast<size_t>(u);
  if (s >= segments) s = segments - 1;
  const float t = u - static_cast<float>(s);
  const Vector3& p1 = points_[s];
  const Vector3& p2 = points_[s + 1];
  // Past either end the curve runs on as if mirrored through the end point.
  const Vector3 p0 = s > 0 ? points_[s - 1] : 2.0f * p1 - p2;
  const Vector3 p3 = s + 2 < points_.size() ? points_[s + 2] : 2.0f * p2 - p1;
  const float t2 = t * t;
  const float t3 = t2 * t;
  return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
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
