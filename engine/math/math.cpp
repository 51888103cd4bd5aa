#include "engine/math.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

Color Lerp(const Color& from, const Color& to, float t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
          from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

namespace math {

Quaternion AngleAxis(float degrees, const Vector3& axis) {
  return glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
}

namespace {
// A turn about a unit axis. Most rotations in a 2D scene turn about one axis
// only: for no turn at all the sine and cosine are known exactly (the sine
// keeps the sign of the zero), so the result is the same to the last bit
// without working them out.
Quaternion AxisTurn(float radians, const Vector3& axis) {
  if (radians == 0.0f) return Quaternion(1.0f, axis * (radians * 0.5f));
  return glm::angleAxis(radians, axis);
}
}  // namespace

Quaternion Euler(float xDeg, float yDeg, float zDeg) {
  // A turn about z alone (figures' joints, spinning weapons): with both other
  // angles a positive zero the two products only add and take away zeros, which
  // leaves the z turn's cosine and sine and positive zeros elsewhere. Same bits
  // as the full product; a turn that is not finite takes the full way.
  if (xDeg == 0.0f && !std::signbit(xDeg) && yDeg == 0.0f && !std::signbit(yDeg) && std::isfinite(zDeg)) {
    const Quaternion qz = AxisTurn(zDeg * kDegToRad, Vector3(0, 0, 1));
    return Quaternion(qz.w, 0.0f, 0.0f, qz.z == 0.0f ? 0.0f : qz.z);
  }
  const Quaternion qx = AxisTurn(xDeg * kDegToRad, Vector3(1, 0, 0));
  const Quaternion qy = AxisTurn(yDeg * kDegToRad, Vector3(0, 1, 0));
  const Quaternion qz = AxisTurn(zDeg * kDegToRad, Vector3(0, 0, 1));
  return qy * qx * qz;
}

namespace {
float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0.0f) r += 360.0f;
  // fmod of a tiny negative number can round up to exactly 360.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
}  // namespace

Vector3 EulerAngles(const Quaternion& qIn) {
  const Quaternion q = glm::normalize(qIn);
  const glm::mat3 m = glm::mat3_cast(q);  // column-major: m[col][row]
  // R = Ry * Rx * Rz, so R(1,2) = -sin(x), R(0,2) = sin(y)cos(x), R(2,2) = cos(y)cos(x),
  // R(1,0) = cos(x)sin(z), R(1,1) = cos(x)cos(z).
  const float r12 = m[2][1];
  const float sinX = std::clamp(-r12, -1.0f, 1.0f);
  float x = std::asin(sinX);
  float y;
  float z;
  if (std::abs(sinX) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: put all of the turn about the vertical into y.
    z = 0.0f;
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg)};
}

float Angle(const Quaternion& a, const Quaternion& b) {
  const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return 2.0f * std::acos(d) * kRadToDeg;
}

float DeltaAngle(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

float ShortestTurn(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

bool Approximately(float a, float b, float epsilon) { return std::abs(a - b) <= epsilon; }

}  // namespace math
}  // namespace engine
