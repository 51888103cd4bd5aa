#include "Concretes/MouseHandIcon.hpp"

#include "engine/engine.hpp"
#include "engine/pointer.hpp"

void MouseHandIcon::OnFirstFrame() {
  if (handImage && handIcon) handImage->SetSprite(handIcon);
}

void MouseHandIcon::OnFrame() {
  const engine::Pointer& pointer = engine::Pointer::Of(engine());
  engine::Image* image = handImage.Get();
  // The pointer's screen position is the icon's world position on a canvas drawn over the screen.
  if (image && rectTransform) {
    const engine::Vector2 at = pointer.Position();
    rectTransform->transform().SetPosition({at.x, at.y, 0});
  }
  std::shared_ptr<engine::Sprite> picture;
  if (pointer.WentDown()) {
    picture = clickIcon;
  } else if (pointer.WentUp()) {
    picture = handIcon;
  } else {
    return;
  }
  if (image && picture) image->SetSprite(picture);
}
