#include "Concretes/Slot.hpp"
#include "engine/core.hpp"
#include "engine/render.hpp"
#include "level/templates/board_templates.hpp"

namespace content {

engine::Template SlotTemplate() {
  return {"GridSlot", [](engine::SceneObject& root) {
            root.AddComponent<Slot>(SlotType::GridSlot);
            auto& cell = root.engine().CreateObject("Cell", &root.transform());
            cell.transform().SetLocalPosition({0, 0, 0.05f});
            auto sprite = engine::Sprite::Solid("cell", 26, 26, {0.24f, 0.22f, 0.26f, 1});
            sprite->pixelsPerUnit = 24.0f;
            cell.AddComponent<engine::SpriteRenderer>(std::move(sprite))->sortingOrder = -5;
          }};
}

}  // namespace content
