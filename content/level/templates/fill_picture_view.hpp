#pragma once
// Shows a weapon gear's fill picture on the board: the picture is an interface
// image whose fill amount the gear tweens; this draws it in the world as a ring
// of lamps round the weapon that light one after another, clockwise from the
// top, as the fill grows.

#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"

namespace content {

class FillPictureView : public engine::Component {
 public:
  FillPictureView(engine::Image& picture, std::vector<engine::SpriteRenderer*> lamps);
  void OnLateFrame() override;

  static constexpr engine::Color kLit{1.0f, 0.86f, 0.3f, 1.0f};
  static constexpr engine::Color kDark{0.08f, 0.07f, 0.1f, 0.55f};

 private:
  engine::Ref<engine::Image> picture_;
  std::vector<engine::Ref<engine::SpriteRenderer>> lamps_;
  int shown_ = -1;
};

}  // namespace content
