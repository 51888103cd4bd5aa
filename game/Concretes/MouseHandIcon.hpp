#pragma once
// The pointer icon: a picture of its own that follows the pointer and shows a
// pressed pointer while the primary button or touch is down. Over a control it
// turns see-through, so the caption of the card or button under it still
// reads. While it shows, the window hides the system's cursor.

#include <memory>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"

class MouseHandIcon : public engine::Component {
 public:
  // Editor values.
  engine::Ref<engine::RectTransform> rectTransform;
  std::shared_ptr<engine::Sprite> handIcon;
  std::shared_ptr<engine::Sprite> clickIcon;
  engine::Ref<engine::Image> handImage;

  // How opaque the icon stays over a control.
  static constexpr float kOverControlAlpha = 0.45f;

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDisabled() override;
};
