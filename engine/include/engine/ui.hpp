#pragma once
// The interface: canvases drawn over the screen or standing in the world,
// rectangle transforms, images with fill amounts, text labels, buttons and a
// particle emitter whose burst flies to a target.
//
// Layout values read like the camera's viewport: anchors and pivots run from
// (0, 0) at the bottom-left to (1, 1) at the top-right, and a positive anchored
// y is up, so a viewport point can be used as an anchor as it is. Transforms
// on a canvas are in screen terms instead: the canvas object's transform maps
// reference units to screen pixels (letterboxed, y down like the pointer), so
// the world position of any element is its place on the screen in pixels.
//
// A screen canvas covers the whole screen: its scaler matches the reference
// width or height (or a blend), and its size in reference units follows the
// screen's shape, so anchors reach the screen's edges and a viewport point
// used as an anchor lands on the same pixel as the camera's conversion.
//
// A world canvas (health bars, fill pictures, price labels) is placed by its
// object's transform like any object and follows it: one reference unit is one
// local unit of the canvas object (scale it down, e.g. 0.01), and its elements
// are laid out as on a screen canvas, positive anchored y up. Elements may be
// rotated; they are drawn and take presses as rotated.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/event.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"
#include "engine/render.hpp"
#include "engine/render_frame.hpp"

namespace engine {

class Canvas;

struct Rect {
  Vector2 min{0, 0};
  Vector2 max{0, 0};
  Vector2 Size() const { return max - min; }
  Vector2 Center() const { return (min + max) * 0.5f; }
  bool Contains(const Vector2& p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class RectTransform : public Component {
 public:
  RectTransform() { receivesFrameCalls_ = false; }

  Vector2 AnchorMin() const { return anchorMin_; }
  Vector2 AnchorMax() const { return anchorMax_; }
  // Changing the anchors keeps the anchored position, so the element moves with them.
  void SetAnchorMin(const Vector2& v);
  void SetAnchorMax(const Vector2& v);
  void SetAnchors(const Vector2& min, const Vector2& max);
  Vector2 Pivot() const { return pivot_; }
  void SetPivot(const Vector2& v);
  // The pivot's offset from the anchors' reference point, in the parent's units.
  Vector2 AnchoredPosition();
  void SetAnchoredPosition(const Vector2& v);
  // Size beyond the span of the anchors (the plain size when both anchors meet).
  Vector2 SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(const Vector2& v) { sizeDelta_ = v; }

  // Size in the element's own units.
  Vector2 Size() const;
  // The rectangle in the element's own transform space (pivot at the origin, y down).
  Rect LocalRect() const;
  // The rectangle on the screen, in pixels (for a rotated element, the box around it;
  // for an element on a world canvas, its rectangle in the canvas's own units).
  Rect ScreenRect();
  // From the element's own space (that of LocalRect) to where it is drawn:
  // screen pixels on a screen canvas, world units on a world canvas.
  //   Vector3 c = Vector3(rect.DrawMatrix() * Vector4(0, 0, 0, 1));  // the pivot, drawn
  Matrix4 DrawMatrix();
  // Whether a screen point falls on the element as drawn, rotation included;
  // on a world canvas through the main camera.
  bool ContainsScreenPoint(const Vector2& screen);

  // Brings the transform's local position in line with the layout; a position
  // written straight to the transform is taken over as the new anchored position.
  void Sync();
  // The same for a layout walking down the tree, which hands each element its
  // parent's rectangle (null where the parent has none) and that one's size.
  void SyncUnder(const RectTransform* parent, const Vector2& parentSize);
  Vector2 SizeUnder(const Vector2& parentSize) const { return parentSize * (anchorMax_ - anchorMin_) + sizeDelta_; }

  // Sets anchors, pivot, position and size in one call.
  void Place(const Vector2& anchorMin, const Vector2& anchorMax, const Vector2& pivot,
             const Vector2& anchoredPosition, const Vector2& sizeDelta);

 private:
  RectTransform* ParentRect() const;
  Vector2 AnchorReference() const;  // in the parent's transform space
  Vector2 AnchorReference(const RectTransform* parent, const Vector2& parentSize) const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  Vector2 anchoredPosition_{0, 0};
  Vector2 lastReference_{0, 0};
  Vector2 lastWritten_{0, 0};
};

enum class CanvasRenderMode { ScreenOverlay, World };

// A canvas. Its object carries a RectTransform: on the screen, sized by the
// scaler to cover the screen; in the world, sized by its own size.
//
//   canvas.matchWidthOrHeight = 1;                   // portrait: match the height
//   bar.renderMode = CanvasRenderMode::World;        // a health bar above a soldier:
//   barObject.transform().SetLocalScale({0.01f, 0.01f, 0.01f});  // 100 units = 1 world unit
class Canvas : public Component, public DrawnCanvas {
 public:
  Canvas() { receivesFrameCalls_ = false; }
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenOverlay;
  Vector2 referenceResolution{1080, 1920};
  // 0 scales by the width, 1 by the height, between blends the two (on a log scale).
  float matchWidthOrHeight = 0.0f;
  // Screen canvases draw in this order; a world canvas sorts with sprites by
  // sorting layer, then this order, then distance.
  int sortOrder = 0;
  int sortingLayer = 0;

  bool IsWorld() const { return renderMode == CanvasRenderMode::World; }
  // Scales a screen canvas to cover a screen of the given size (a world canvas keeps its size).
  void Fit(int screenWidth, int screenHeight);
  // Screen pixels per reference unit.
  float ScaleFactor() const { return scale_; }
  // Where the canvas lands on the screen, in pixels: the whole screen.
  Rect ScreenArea() const;
  // Its size in reference units: the screen's shape at the scaler's scale.
  Vector2 Size() const { return size_; }

  void OnEnabled() override;
  void OnDisabled() override;

  // As the frame builder draws it: its elements in hierarchy order, each over
  // the ones before it.
  bool InWorld() const override { return IsWorld(); }
  int DrawLayer() const override { return sortingLayer; }
  int DrawOrder() const override { return sortOrder; }
  Vector3 DrawPosition() const override;
  void Draw(CanvasPainter& painter) override;

 private:
  float scale_ = 1.0f;
  Vector2 size_{1080, 1920};
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

// A coloured rectangle or picture. With a fill method, only `FillAmount` of it shows.
class Image : public Component {
 public:
  Image() { receivesFrameCalls_ = false; }
  explicit Image(std::shared_ptr<Sprite> sprite, Color color = Color::White())
      : sprite_(std::move(sprite)), color_(color) {
    receivesFrameCalls_ = false;
  }

  const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
  Color GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color; }
  float FillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);
  // The part of `full` (an element's rectangle, y down) that a horizontal or
  // vertical fill shows; the whole of it for the other methods.
  Rect FilledRect(const Rect& full) const;
  // The part of `full` a radial fill below 1 shows, as a fan around the
  // rectangle's centre: the points on its edge, clockwise from the top (y down),
  // with the corners passed. Returns how many points it wrote (at most 6).
  static constexpr int kMaxRadialPoints = 6;
  int RadialFillOutline(const Rect& full, Vector2 (&points)[kMaxRadialPoints]) const;

  FillMethod fillMethod = FillMethod::None;
  // Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 from the
  // bottom, 1 from the top. Radial: starts at the top and runs clockwise.
  int fillOrigin = 0;
  // Takes pointer presses (and keeps them from the world behind it).
  bool raycastTarget = true;

 private:
  std::shared_ptr<Sprite> sprite_;
  Color color_ = Color::White();
  float fillAmount_ = 1.0f;
};

class TextLabel : public Component {
 public:
  TextLabel() { receivesFrameCalls_ = false; }
  explicit TextLabel(std::string text, float fontSize = 48.0f, Color color = Color::White())
      : fontSize(fontSize), text_(std::move(text)), color_(color) {
    receivesFrameCalls_ = false;
  }
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  Color GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color; }
  float fontSize = 48.0f;  // line height in canvas units
  TextAlignment alignment = TextAlignment::Center;
  bool wrap = false;  // break lines at the rectangle's width ("\n" always breaks)
  // Where the text would run out of its rectangle, it is drawn smaller until it fits.
  bool shrinkToFit = true;
  bool bold = true;
  // A ring drawn round the letters (none while its alpha is 0), so the text reads
  // over any background; its width is a share of the line height. It fades with the text.
  Color outline{0, 0, 0, 0};
  float outlineWidth = 0.07f;

 private:
  std::string text_;
  Color color_ = Color::White();
};

// Calls its click handlers when pressed and released inside while interactable.
class Button : public Component {
 public:
  Button() { receivesFrameCalls_ = false; }

  bool Interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }

  // Handlers, called in the order they were added. Member handlers of an
  // object that has been destroyed are skipped.
  Event onClick;
  void AddListener(std::function<void()> handler) { listeners_.push_back(std::move(handler)); }
  void RemoveAllListeners() {
    listeners_.clear();
    onClick.Clear();
  }
  // Runs the handlers as a click would.
  void Click();

  // The look: the image's colour is multiplied by one of these.
  Color normalTint = Color::White();
  Color pressedTint{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};
  bool IsPressedLook() const { return pressedLook_; }
  Color CurrentTint() const;

 private:
  friend class UISystem;
  bool interactable_ = true;
  bool pressedLook_ = false;
  std::vector<std::function<void()>> listeners_;
};

// Throws a burst of small pictures from its own rectangle that fly to a target.
class UIParticleEmitter : public Component {
 public:
  struct Particle {
    Vector2 start;     // screen pixels
    Vector2 spread;    // where it scatters to first
    float age;
    float delay;
  };
  int count = 10;
  float scatterTime = 0.25f;
  float flightTime = 0.6f;
  float scatterRadius = 60.0f;  // canvas units
  float particleSize = 48.0f;   // canvas units
  std::shared_ptr<Sprite> sprite;
  Color color = Color(1.0f, 0.84f, 0.1f, 1.0f);
  Ref<RectTransform> target;

  void Play();
  bool IsPlaying() const { return !particles_.empty(); }
  // Screen position of particle i now.
  Vector2 PositionOf(const Particle& p) const;
  const std::vector<Particle>& Particles() const { return particles_; }
  void OnFrame() override;
  void OnDisabled() override { particles_.clear(); }

 private:
  std::vector<Particle> particles_;
};

// Per-engine interface state: the canvases, layout, and which element a press
// landed on.
//
// It claims presses through the engine's pointer, so a press that starts on an
// element that takes presses goes to the interface only, and follows the held
// pointer and its release in the pointer stage.
class UISystem final : public CanvasSource {
 public:
  explicit UISystem(Engine& engine);
  ~UISystem();
  UISystem(const UISystem&) = delete;
  UISystem& operator=(const UISystem&) = delete;

  void Register(Canvas& canvas);
  void Unregister(Canvas& canvas);
  std::vector<Canvas*> Canvases() const;  // in drawing order
  void CollectCanvases(std::vector<Canvas*>& out) const;  // the same, into reused storage

  // Fits every canvas to the screen and brings its elements' transforms up to date.
  void Layout(int screenWidth, int screenHeight) override;
  void CollectDrawn(std::vector<DrawnCanvas*>& out) override;

  // The top element under a screen point that takes presses, or null: screen
  // canvases first (the top one first), then world canvases.
  Image* HitTest(const Vector2& screen) const;

  // Pointer input. A press on an element that takes presses is claimed (true)
  // and never reaches the world behind it.
  bool PointerDown(const Vector2& screen);
  void PointerHeld(const Vector2& screen);
  void PointerUp(const Vector2& screen);
  bool HasClaimedPress() const { return pressClaimed_; }

 private:
  void FollowPointer();

  Engine& engine_;
  int pointerHook_ = 0;
  std::vector<Ref<Canvas>> canvases_;
  Ref<Button> pressedButton_;
  std::vector<Canvas*> canvasScratch_;
  // The hit test's lists, kept between calls (the pointer icon tests every frame).
  mutable std::vector<Canvas*> hitCanvases_;
  mutable std::vector<Image*> hitImages_;
  bool pressClaimed_ = false;
};

}  // namespace engine
