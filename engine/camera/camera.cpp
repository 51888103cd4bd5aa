/*
 * Converts points between world, viewport (0 to 1 across the view, y up) and screen pixels (y
 * down), and fits the layout area into the window. World and viewport conversions share
 * HalfExtent, which keeps them inverse to each other in both projections; the screen versions add
 * a pixel scale and a y flip. Enabled cameras list themselves in CameraRegistry, where
 * Camera::Main looks for the tagged one.
 */
#include "engine/camera.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"

namespace engine {

void Screen::SetSize(int width, int height) {
  // At least one pixel each way, because Fit divides by the height.
  windowWidth_ = std::max(width, 1);
  windowHeight_ = std::max(height, 1);
  Fit();
}

void Screen::SetLayoutAspect(float aspect) {
  // NaN, infinity, zero and negative values all become 0, which Fit takes as no fixed shape.
  layoutAspect_ = std::isfinite(aspect) && aspect > 0.0f ? aspect : 0.0f;
  Fit();
}

void Screen::Fit() {
  width_ = windowWidth_;
  height_ = windowHeight_;
  if (layoutAspect_ > 0.0f) {
    const float window = static_cast<float>(windowWidth_) / static_cast<float>(windowHeight_);
    // Within a pixel of the shape the whole window is used: no one-pixel bars.
    if (window > layoutAspect_)
      width_ = std::clamp(static_cast<int>(std::lround(static_cast<float>(windowHeight_) * layoutAspect_)), 1,
                          windowWidth_);
    else
      height_ = std::clamp(static_cast<int>(std::lround(static_cast<float>(windowWidth_) / layoutAspect_)), 1,
                           windowHeight_);
    if (windowWidth_ - width_ < 2) width_ = windowWidth_;
    if (windowHeight_ - height_ < 2) height_ = windowHeight_;
  }
  // Centres the area; an odd spare pixel goes to the far side. A 1000x1000 window with aspect
  // 0.5625 gets width 563 and offset 218, leaving 219 on the right.
  offsetX_ = (windowWidth_ - width_) / 2;
  offsetY_ = (windowHeight_ - height_) / 2;
}

Screen& Screen::Of(Engine& engine) { return engine.Service<Screen>(); }
CameraRegistry& CameraRegistry::Of(Engine& engine) { return engine.Service<CameraRegistry>(); }

Camera* Camera::Main() { return CameraRegistry::Of(Engine::Current()).Main(); }

void Camera::OnEnabled() { CameraRegistry::Of(engine()).Add(*this); }
void Camera::OnDisabled() { CameraRegistry::Of(engine()).Remove(*this); }

float Camera::Aspect() const { return Screen::Of(engine()).Aspect(); }

namespace {

// Half the view's height and width at one unit of distance (perspective) or in
// world units (orthographic).
Vector2 HalfExtent(const Camera& camera) {
  const float aspect = camera.Aspect();
  if (camera.GetProjection() == Camera::Projection::Orthographic)
    return {camera.OrthographicSize() * aspect, camera.OrthographicSize()};
  // A 90 degree field of view gives 1 here, so at distance 5 the view is 10 units high.
  const float halfHeight = std::tan(0.5f * camera.FieldOfView() * kDegToRad);
  return {halfHeight * aspect, halfHeight};
}

}  // namespace

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Vector3 local = glm::inverse(transform().Rotation()) * (world - transform().Position());
  const Vector2 half = HalfExtent(*this);
  Vector2 plane(local.x, local.y);
  if (projection_ == Projection::Perspective) {
    // A point on the camera's own plane has no image; it lands at infinity.
    plane /= local.z;
  }
  // The depth is returned so the point can be mapped back. It is negative behind a perspective
  // camera, where x and y come out mirrored.
  return {0.5f + 0.5f * plane.x / half.x, 0.5f + 0.5f * plane.y / half.y, local.z};
}

Vector2 Camera::ViewportToScreenPoint(const Vector2& v) const {
  const Screen& s = Screen::Of(engine());
  return {v.x * static_cast<float>(s.Width()), (1.0f - v.y) * static_cast<float>(s.Height())};
}

Vector2 Camera::ScreenToViewportPoint(const Vector2& p) const {
  const Screen& s = Screen::Of(engine());
  return {p.x / static_cast<float>(s.Width()), 1.0f - p.y / static_cast<float>(s.Height())};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const Vector3 v = WorldToViewportPoint(world);
  return {ViewportToScreenPoint({v.x, v.y}), v.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
  const Vector2 half = HalfExtent(*this);
  Vector2 plane((2.0f * v.x - 1.0f) * half.x, (2.0f * v.y - 1.0f) * half.y);
  if (projection_ == Projection::Perspective) plane *= v.z;
  return transform().Position() + transform().Rotation() * Vector3(plane, v.z);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& p) const {
  const Vector2 v = ScreenToViewportPoint({p.x, p.y});
  return ViewportToWorldPoint({v.x, v.y, p.z});
}

Ray Camera::ViewportPointToRay(const Vector2& v) const {
  const Vector3 onNear = ViewportToWorldPoint({v.x, v.y, nearClip_});
  Ray ray;
  ray.origin = onNear;
  if (projection_ == Projection::Orthographic) {
    ray.direction = transform().Forward();
  } else {
    // Any second depth on the same viewport point gives the direction; one unit past the near
    // plane keeps the two points apart even when the near distance is 0.
    const Vector3 onFar = ViewportToWorldPoint({v.x, v.y, nearClip_ + 1.0f});
    ray.direction = glm::normalize(onFar - onNear);
  }
  return ray;
}

Ray Camera::ScreenPointToRay(const Vector2& p) const {
  return ViewportPointToRay(ScreenToViewportPoint(p));
}

float Camera::RayLengthToFarPlane(const Ray& ray) const {
  const Vector3 forward = transform().Forward();
  const float along = glm::dot(ray.direction, forward);
  // Written as a negation so that NaN also ends here.
  if (!(along > 0.0f)) return 0.0f;  // the ray does not run into the view
  const float depth = glm::dot(ray.origin - transform().Position(), forward);
  // Depth left to the far plane, stretched by the ray's slant: far 100, origin at depth 10 and
  // along 0.5 give 180. An origin past the far plane gives 0.
  return std::max(farClip_ - depth, 0.0f) / along;
}

// With several tagged cameras the one enabled earliest wins; with none the result is null.
Camera* CameraRegistry::Main() const {
  for (Camera* c : cameras_)
    if (c->sceneObject().CompareTag(Camera::kMainCameraTag)) return c;
  return nullptr;
}

void CameraRegistry::Add(Camera& camera) {
  if (std::find(cameras_.begin(), cameras_.end(), &camera) == cameras_.end())
    cameras_.push_back(&camera);
}

// The list holds plain pointers, so a camera must leave it before it is freed. Removing one that
// is not listed does nothing.
void CameraRegistry::Remove(Camera& camera) {
  cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), &camera), cameras_.end());
}

}  // namespace engine
