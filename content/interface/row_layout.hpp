#pragma once
// Lays the shown children of its element out in a row, evenly spaced and
// centred, in hierarchy order; hidden children take no room. The card panel
// shows a different few of its cards at every chest.

#include "engine/component.hpp"
#include "engine/ui.hpp"

namespace content {

class RowLayout : public engine::Component {
 public:
  float spacing = 20.0f;

  // Arranged as soon as the row shows, not a frame later: a panel shown in the
  // middle of a frame is drawn in that frame, its children in their places.
  void OnEnabled() override { Arrange(); }
  void OnLateFrame() override { Arrange(); }
  void Arrange() {
    std::vector<engine::RectTransform*> shown;
    for (engine::Transform* child : transform().Children())
      if (child->sceneObject().ActiveSelf())
        if (auto rect = child->sceneObject().GetComponent<engine::RectTransform>()) shown.push_back(rect.Get());
    float width = 0.0f;
    for (auto* rect : shown) width += rect->Size().x;
    width += spacing * static_cast<float>(shown.empty() ? 0 : shown.size() - 1);
    float x = -width * 0.5f;
    for (auto* rect : shown) {
      const float w = rect->Size().x;
      rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
      rect->SetAnchoredPosition({x + w * (rect->Pivot().x), rect->AnchoredPosition().y});
      x += w + spacing;
    }
  }
};

}  // namespace content
