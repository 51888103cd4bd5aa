/*
 * Makes the template of a grid cell: a Slot on the root and a child sprite for the cell. CellLook
 * then checks the slot once, on its first frame, and swaps in the striped picture if gears there
 * can never count.
 */
#include <cmath>

#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "engine/core.hpp"
#include "engine/render.hpp"
#include "level/templates/board_templates.hpp"
#include "level/templates/shared_pictures.hpp"

namespace content {

namespace {

// A cell of the grid whose gears never count toward the weapons' speed is drawn
// darker and crossed by stripes, so that the rule is there to see.
class CellLook : public engine::Component {
 public:
  CellLook(Slot& slot, engine::SpriteRenderer& cell) : slot_(&slot), cell_(&cell) {}
  // The template gives the slot only its type, so the index is read here and not in the
  // constructor.
  void OnFirstFrame() override {
    if (!slot_ || !cell_ || slot_->GetSlotType() != SlotType::GridSlot) return;
    if (!SlotManager::CellCanCount(slot_->SlotIndex())) cell_->sprite = DeadCell();
  }

 private:
  static std::shared_ptr<engine::Sprite> DeadCell() {
    static const auto sprite = [] {
      auto p = engine::Sprite::FromFunction("dead cell", 52, 52, [](float x, float y) {
        // Diagonal stripes cover 22% of each period: x + y = 0.35 gives 2.1, remainder 0.1, a
        // stripe; 0.4 gives remainder 0.4, plain.
        const bool stripe = std::fmod((x + y) * 6.0f, 1.0f) < 0.22f;
        return stripe ? engine::Color{0.2f, 0.17f, 0.19f, 1} : engine::Color{0.14f, 0.13f, 0.16f, 1};
      });
      // 52 / 48 equals the plain cell's 26 / 24, so the swap keeps the size.
      p->pixelsPerUnit = 48.0f;
      return p;
    }();
    return sprite;
  }
  engine::Ref<Slot> slot_;
  engine::Ref<engine::SpriteRenderer> cell_;
};

}  // namespace

engine::Template SlotTemplate() {
  return {"GridSlot", [](engine::SceneObject& root) {
            root.AddComponent<Slot>(SlotType::GridSlot);
            auto& cell = root.engine().CreateObject("Cell", &root.transform());
            cell.transform().SetLocalPosition({0, 0, 0.05f});
            auto& renderer = *cell.AddComponent<engine::SpriteRenderer>(
                pictures::Solid("cell", 26, 26, {0.24f, 0.22f, 0.26f, 1}, 24.0f));
            renderer.sortingOrder = -5;
            // The Slot must already be on the root, as it is dereferenced here.
            root.AddComponent<CellLook>(*root.GetComponent<Slot>(), renderer);
          }};
}

}  // namespace content
