#pragma once
// Cameras, the screen they draw to, and the conversions between world,
// viewport and screen.
//
// A camera looks along its local +z with its local +y up and +x to the right.
// Viewport points run from (0, 0) at the bottom-left of the screen to (1, 1) at
// the top-right. Screen points are pixels from the top-left corner, y down, the
// same as the pointer's. The z of a viewport or screen point is the distance in
// front of the camera along its view direction.

#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

// The screen the game draws on, in pixels. The back end sets the size of the
// window (headless runs keep the setting, 540 x 960 unless changed); a game laid
// out for one shape sets that shape, and the screen is then the largest area of
// that shape in the middle of the window, with bars beside or above it that the
// back end fills with the camera's background. Width, height, cameras, canvases
// and the pointer all work in that area; only the back end sees the window.
class Screen {
 public:
  // The engine's screen (Screen::Of(engine)).
  static Screen& Of(Engine& engine);
  // The game's area.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The window's size; sizes below one pixel become one pixel.
  void SetSize(int width, int height);
  int WindowWidth() const { return windowWidth_; }
  int WindowHeight() const { return windowHeight_; }
  // Width over height of the layout the game keeps at any window shape; 0 (the
  // default) fills the window, whatever its shape.
  void SetLayoutAspect(float aspect);
  float LayoutAspect() const { return layoutAspect_; }
  // Where the game's area starts in the window (the bar to its left and above it).
  int OffsetX() const { return offsetX_; }
  int OffsetY() const { return offsetY_; }
  bool HasBars() const { return width_ != windowWidth_ || height_ != windowHeight_; }
  // Window pixels to the game's area and back (outside the area on the bars).
  Vector2 WindowToScreenPoint(const Vector2& window) const {
    return {window.x - static_cast<float>(offsetX_), window.y - static_cast<float>(offsetY_)};
  }
  Vector2 ScreenToWindowPoint(const Vector2& screen) const {
    return {screen.x + static_cast<float>(offsetX_), screen.y + static_cast<float>(offsetY_)};
  }
  bool Contains(const Vector2& screen) const {
    return screen.x >= 0.0f && screen.y >= 0.0f && screen.x < static_cast<float>(width_) &&
           screen.y < static_cast<float>(height_);
  }
  float Aspect() const { return static_cast<float>(width_) / static_cast<float>(height_); }
  Vector2 Center() const { return {0.5f * static_cast<float>(width_), 0.5f * static_cast<float>(height_)}; }

 private:
  void Fit();
  int windowWidth_ = 540;
  int windowHeight_ = 960;
  float layoutAspect_ = 0.0f;
  int width_ = 540;
  int height_ = 960;
  int offsetX_ = 0;
  int offsetY_ = 0;
};

class Camera : public Component {
 public:
  enum class Projection { Perspective, Orthographic };
  static constexpr const char* kMainCameraTag = "MainCamera";

  Camera() { receivesFrameCalls_ = false; }

  // The main camera of the current engine: the first enabled camera, in the
  // order they were enabled, whose object is tagged "MainCamera"; or nullptr.
  static Camera* Main();

  Projection GetProjection() const { return projection_; }
  void SetProjection(Projection projection) { projection_ = projection; }
  // Perspective: the vertical field of view in degrees.
  float FieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
  // Orthographic: half the height of the view in world units.
  float OrthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float size) { orthographicSize_ = size; }
  float NearClip() const { return nearClip_; }
  void SetNearClip(float distance) { nearClip_ = distance; }
  float FarClip() const { return farClip_; }
  void SetFarClip(float distance) { farClip_ = distance; }
  // Width over height of the engine's screen.
  float Aspect() const;

  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector2 ScreenToViewportPoint(const Vector2& screen) const;
  Vector2 ViewportToScreenPoint(const Vector2& viewport) const;
  // The ray from the near plane through the point, along the view.
  Ray ViewportPointToRay(const Vector2& viewport) const;
  Ray ScreenPointToRay(const Vector2& screen) const;
  // How far such a ray runs before it leaves through the far plane (further
  // than far - near for a ray off the view's axis).
  float RayLengthToFarPlane(const Ray& ray) const;

  void OnEnabled() override;
  void OnDisabled() override;

 private:
  Projection projection_ = Projection::Perspective;
  float fieldOfView_ = 60.0f;
  float orthographicSize_ = 5.0f;
  float nearClip_ = 0.3f;
  float farClip_ = 1000.0f;
};

// The enabled cameras of one engine (CameraRegistry::Of(engine)).
class CameraRegistry {
 public:
  static CameraRegistry& Of(Engine& engine);
  Camera* Main() const;
  const std::vector<Camera*>& All() const { return cameras_; }

 private:
  friend class Camera;
  void Add(Camera& camera);
  void Remove(Camera& camera);
  std::vector<Camera*> cameras_;
};

}  // namespace engine
