/*
 * Each late frame turns the image's fill amount into a number of lit lamps and recolours them only
 * when that number changes; shown_ starts at -1, so the first count paints them.
 */
#include "level/templates/fill_picture_view.hpp"

#include <algorithm>
#include <cmath>

namespace content {

FillPictureView::FillPictureView(engine::Image& picture, std::vector<engine::SpriteRenderer*> lamps)
    : picture_(&picture) {
  lamps_.reserve(lamps.size());
  for (engine::SpriteRenderer* lamp : lamps) lamps_.emplace_back(lamp);
}

void FillPictureView::OnLateFrame() {
  const engine::Image* picture = picture_.Get();
  if (!picture) return;
  const float fill = std::clamp(picture->FillAmount(), 0.0f, 1.0f);
  // The 0.001 absorbs rounding: ten lamps at 0.29999 still light 3.
  const int lit = static_cast<int>(std::floor(fill * static_cast<float>(lamps_.size()) + 0.001f));
  if (lit == shown_) return;
  shown_ = lit;
  for (size_t i = 0; i < lamps_.size(); ++i)
    if (engine::SpriteRenderer* lamp = lamps_[i].Get()) lamp->SetColor(static_cast<int>(i) < lit ? kLit : kDark);
}

}  // namespace content
