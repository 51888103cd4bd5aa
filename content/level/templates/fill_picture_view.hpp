#pragma once
// Shows a weapon gear's fill picture on the board: the picture is an interface
// image whose fill amount the gear tweens; this draws it in the world as a disc
// over the weapon that grows with the fill.

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui.hpp"

namespace content {

class FillPictureView : public engine::Component {
 public:
  FillPictureView(engine::Image& picture, engine::SceneObject& disc) : picture_(&picture), disc_(&disc) {}
  void OnLateFrame() override;

 private:
  engine::Ref<engine::Image> picture_;
  engine::Ref<engine::SceneObject> disc_;
  float shown_ = -1.0f;
};

}  // namespace content
