#pragma once
// The one pointer (mouse or touch) of an engine (Pointer::Of(engine)).
//
// A back end or a test sets the pointer's state before each frame: its place in
// screen pixels (from the top-left, y down) and whether it is held. A back end
// that sees a press and its release between two frames reports the press for
// one frame first, so that no tap is lost. In the
// pointer stage the engine derives "went down" and "went up" for this frame and
// routes the press:
//
//   1. The interface layer may claim the press first (SetPressClaim). A claimed
//      press, its drag and its release never reach the 3D colliders.
//   2. Otherwise the main camera's ray through the pointer picks the nearest
//      collider that is a ray-cast target (triggers included). Its object gets
//      OnPointerPressed, then OnPointerDragged in that frame and every later
//      frame while the pointer is held, and OnPointerReleased in the frame it
//      goes up, wherever the pointer is by then.
//
// The calls go to the active, enabled components of the pressed object; once
// it is deactivated or destroyed it hears nothing more of that press.

#include <functional>

#include "engine/math.hpp"
#include "engine/ref.hpp"
#include "engine/scene_object.hpp"

namespace engine {

class Engine;

class Pointer {
 public:
  // Hooks itself into the engine's pointer stage.
  explicit Pointer(Engine& engine);
  ~Pointer();
  Pointer(const Pointer&) = delete;
  Pointer& operator=(const Pointer&) = delete;
  static Pointer& Of(Engine& engine);

  // Answers whether the interface took the press at this screen position.
  using PressClaim = std::function<bool(const Vector2& screenPosition)>;

  // --- set by the back end or a test, before the frame ---
  void SetState(const Vector2& screenPosition, bool held) {
    position_ = screenPosition;
    held_ = held;
  }
  void SetPosition(const Vector2& screenPosition) { position_ = screenPosition; }
  void SetHeld(bool held) { held_ = held; }

  // --- read by the game ---
  const Vector2& Position() const { return position_; }
  bool Held() const { return held_; }
  // True during the frame in which the pointer went down / up (from the pointer stage on).
  bool WentDown() const { return wentDown_; }
  bool WentUp() const { return wentUp_; }

  // True while the game draws a pointer icon of its own: a window then hides
  // the system's cursor, so that one pointer shows, not two.
  void SetIconShown(bool shown) { iconShown_ = shown; }
  bool IconShown() const { return iconShown_; }

  // The interface layer's hook, asked on every press before the colliders. An
  // empty claim (the default) takes nothing.
  void SetPressClaim(PressClaim claim) { claim_ = std::move(claim); }
  // True while the press under way was claimed by the interface.
  bool PressClaimed() const { return claimed_; }
  // The object the current press began on, or nullptr.
  SceneObject* PressedObject() const { return pressed_.Get(); }

  // The pointer stage of the frame.
  void Step();

 private:
  Engine& engine_;
  int hookId_ = 0;
  Vector2 position_{0, 0};
  bool held_ = false;
  bool wasHeld_ = false;
  bool wentDown_ = false;
  bool wentUp_ = false;
  bool claimed_ = false;
  bool iconShown_ = false;
  PressClaim claim_;
  Ref<SceneObject> pressed_;
};

}  // namespace engine
