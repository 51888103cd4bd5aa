#include "level/templates/fill_picture_view.hpp"

#include "engine/transform.hpp"

namespace content {

void FillPictureView::OnLateFrame() {
  const engine::Image* picture = picture_.Get();
  engine::SceneObject* disc = disc_.Get();
  if (!picture || !disc) return;
  const float fill = picture->FillAmount();
  if (fill == shown_) return;
  shown_ = fill;
  disc->transform().SetLocalScale(engine::Vector3(fill, fill, 1.0f));
}

}  // namespace content
