#pragma once
// A hand picture that follows the pointer and shows a pressing hand while the
// primary button or touch is down.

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

  void OnFirstFrame() override;
  void OnFrame() override;
};
