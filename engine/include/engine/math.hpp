#pragma once
// Vectors, rotations and colours for the whole engine, on GLM.
//
// Euler angles are in degrees and compose as a turn about z, then about x,
// then about y (world axes), i.e. q = qy * qx * qz. With that order a gear whose
// axle is its local y axis, placed at Euler (tilt, 90, 270), faces the camera
// along -z.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

// Colour with alpha, each channel in [0, 1].
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1.0f)
      : r(red), g(green), b(blue), a(alpha) {}

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

Color Lerp(const Color& from, const Color& to, float t);

// A half line: origin and a unit direction (a camera's view ray, a ray cast).
struct Ray {
  Vector3 origin{0, 0, 0};
  Vector3 direction{0, 0, 1};
  Vector3 PointAt(float distance) const { return origin + direction * distance; }
};

namespace math {

inline Quaternion Identity() { return Quaternion(1.0f, 0.0f, 0.0f, 0.0f); }

// Rotation from Euler angles in degrees (z, then x, then y).
Quaternion Euler(float xDeg, float yDeg, float zDeg);
inline Quaternion Euler(const Vector3& deg) { return Euler(deg.x, deg.y, deg.z); }

// Euler angles in degrees of a rotation, each in [0, 360), in the same order.
Vector3 EulerAngles(const Quaternion& q);

// Rotation of `degrees` about `axis` (need not be unit length).
Quaternion AngleAxis(float degrees, const Vector3& axis);

// Angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);

// Shortest signed difference from `from` to `to` in degrees, in (-180, 180].
float DeltaAngle(float from, float to);
// The same turn, in [-180, 180]: exactly half a turn keeps the sign of to - from,
// so that a spin to -180 turns the way it was asked to.
float ShortestTurn(float from, float to);

bool Approximately(float a, float b, float epsilon = 1e-5f);

inline Vector3 Forward() { return {0, 0, 1}; }
inline Vector3 Up() { return {0, 1, 0}; }
inline Vector3 Right() { return {1, 0, 0}; }

}  // namespace math
}  // namespace engine
