#include "Concretes/MouseHandIcon.hpp"

#include "engine/camera.hpp"
#include "engine/engine.hpp"
#include "engine/pointer.hpp"

void MouseHandIcon::OnFirstFrame() {
  if (handImage && handIcon) handImage->SetSprite(handIcon);
}

void MouseHandIcon::OnDisabled() { engine::Pointer::Of(engine()).SetIconShown(false); }

void MouseHandIcon::OnFrame() {
  engine::Pointer& pointer = engine::Pointer::Of(engine());
  engine::Image* image = handImage.Get();
  pointer.SetIconShown(image && image->IsActiveAndEnabled());
  if (!image) return;
  const engine::Vector2 at = pointer.Position();
  // The pointer's screen position is the icon's world position on a canvas drawn over the screen.
  if (rectTransform) rectTransform->transform().SetPosition({at.x, at.y, 0});
  // The icon itself takes no presses, so what the hit test finds is under it.
  const engine::Image* under = engine().Service<engine::UISystem>().HitTest(at);
  const bool overControl = under && under->GetComponentInParent<engine::Button>() != nullptr;
  engine::Color colour = image->GetColor();
  colour.a = overControl ? kOverControlAlpha : 1.0f;
  image->SetColor(colour);
  std::shared_ptr<engine::Sprite> picture;
  if (pointer.WentDown()) {
    picture = clickIcon;
  } else if (pointer.WentUp()) {
    picture = handIcon;
  } else {
    return;
  }
  if (picture) image->SetSprite(picture);
}
