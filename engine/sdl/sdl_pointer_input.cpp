/*
 * Folds mouse and touch events into one position, in drawable pixels, and one held state. Each
 * frame calls BeginFrame, then Handle for each event, then EndFrame. When a press came and went
 * within the frame, EndFrame sets held_ again and the next BeginFrame ends it through
 * releaseNext_.
 */
#include "engine/sdl_pointer_input.hpp"

namespace engine {

void SdlPointerInput::BeginFrame() {
  pressedNow_ = false;
  if (releaseNext_) {
    held_ = false;
    releaseNext_ = false;
  }
}

void SdlPointerInput::Handle(const SDL_Event& e, int width, int height, int windowWidth, int windowHeight) {
  // With a drawable 1600 wide and a window 800 wide, x = 100 becomes 200. A window size of zero
  // gives a factor of 1, not a division by zero.
  const auto toPixels = [&](int x, int y) {
    const float sx = windowWidth > 0 ? static_cast<float>(width) / static_cast<float>(windowWidth) : 1.0f;
    const float sy = windowHeight > 0 ? static_cast<float>(height) / static_cast<float>(windowHeight) : 1.0f;
    return Vector2(static_cast<float>(x) * sx, static_cast<float>(y) * sy);
  };
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        held_ = false;
        pressedNow_ = false;
        releaseNext_ = false;
        finger_.reset();
      }
      break;
    case SDL_MOUSEMOTION:
      // SDL can report touches as mouse events too, under this id; the finger cases already handle
      // those.
      if (e.motion.which != SDL_TOUCH_MOUSEID) position_ = toPixels(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
        position_ = toPixels(e.button.x, e.button.y);
        held_ = e.type == SDL_MOUSEBUTTONDOWN;
        pressedNow_ |= held_;
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      const SDL_TouchFingerEvent& t = e.tfinger;
      if (e.type == SDL_FINGERDOWN && !finger_) finger_ = t.fingerId;
      if (!finger_ || *finger_ != t.fingerId) break;
      // Touch positions come normalised to the window.
      position_ = {t.x * static_cast<float>(width), t.y * static_cast<float>(height)};
      if (e.type == SDL_FINGERDOWN) {
        held_ = true;
        pressedNow_ = true;
      } else if (e.type == SDL_FINGERUP) {
        held_ = false;
        finger_.reset();
      }
      break;
    }
    default:
      break;
  }
}

void SdlPointerInput::EndFrame() {
  if (pressedNow_ && !held_) {
    held_ = true;
    releaseNext_ = true;
  }
}

}  // namespace engine
