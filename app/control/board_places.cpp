// Where a board place is on screen, seen through the main camera: for a press the
// gear on it (that is what a finger presses), for a drop the centre of its slot;
// the trash at the centre of its area.

#include "Concretes/GearBase.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/WeaponGear.hpp"
#include "control/board_view.hpp"
#include "control/targets.hpp"
#include "engine/camera.hpp"
#include "engine/engine.hpp"

namespace control {

namespace {

// Returns a copy of the list. The trash has no slots and gives an empty one, which is why SlotAt
// answers nullptr for it without a test of its own.
std::vector<Slot*> SlotsOf(const SlotManager& board, Place::Kind kind) {
  switch (kind) {
    case Place::Kind::Cell: return board.GridSlots();
    case Place::Kind::Bottom: return board.BottomSlots();
    case Place::Kind::Store: return board.GearStoreSlots();
    case Place::Kind::Trash: break;
  }
  return {};
}

}  // namespace

// The reverse of SlotAt: it searches the three lists in turn, and the position in the list becomes
// the number, so the third grid slot is "cell:2". A slot in none of them gives an empty string.
std::string PlaceName(const SlotManager& board, const Slot* slot) {
  if (!slot) return {};
  const struct {
    Place::Kind kind;
    const char* prefix;
  } kinds[] = {{Place::Kind::Cell, "cell:"}, {Place::Kind::Bottom, "bottom:"}, {Place::Kind::Store, "store:"}};
  for (const auto& k : kinds) {
    const std::vector<Slot*> slots = SlotsOf(board, k.kind);
    for (size_t i = 0; i < slots.size(); ++i)
      if (slots[i] == slot) return k.prefix + std::to_string(i);
  }
  return {};
}

Slot* SlotAt(const SlotManager& board, const Place& place) {
  const std::vector<Slot*> slots = SlotsOf(board, place.kind);
  // The sign is tested first, so the cast to size_t only ever sees a value of 0 or more.
  if (place.index < 0 || static_cast<size_t>(place.index) >= slots.size()) return nullptr;
  return slots[static_cast<size_t>(place.index)];
}

// Finds the world point of the place, projects it through the main camera and refuses it when it
// falls outside the screen. On failure it returns nullopt with `error` set to a line naming the
// place.
std::optional<engine::Vector2> PlaceScreenPoint(engine::Engine& engine, const Place& place, bool needGear,
                                                std::string& error) {
  const SlotManager* board = SlotManager::Instance();
  const engine::Camera* camera = engine::Camera::Main();
  if (!board || !camera || board->GridSlots().empty()) {
    error = "place '" + place.text + "' is not shown: the level has no board";
    return std::nullopt;
  }
  engine::Vector3 world{0, 0, 0};
  if (place.kind == Place::Kind::Trash) {
    // The trash can only be dropped on, so a press there is refused before the object is even
    // looked up.
    if (needGear) {
      error = "place 'trash' has no gear to pick";
      return std::nullopt;
    }
    const engine::SceneObject* trash = engine.FindWithTag("Trash").Get();
    if (!trash || !trash->ActiveInHierarchy()) {
      error = "place 'trash' is not shown";
      return std::nullopt;
    }
    world = trash->transform().Position();
  } else {
    const Slot* slot = SlotAt(*board, place);
    if (!slot) {
      error = "place '" + place.text + "' does not exist on this board";
      return std::nullopt;
    }
    if (!slot->sceneObject().ActiveInHierarchy()) {
      error = "place '" + place.text + "' is not shown";
      return std::nullopt;
    }
    const GearBase* gear = slot->ChildGear();
    // An inactive gear counts as no gear. This matters only for a press: a drop may aim at an
    // empty slot.
    if (needGear && (!gear || !gear->sceneObject().ActiveInHierarchy())) {
      error = "place '" + place.text + "' has no gear to pick";
      return std::nullopt;
    }
    // A press lands on the gear itself; a drop aims at the slot's centre, which
    // is what the board measures a release against.
    world = needGear ? gear->transform().Position() : slot->transform().Position();
  }
  const engine::Vector3 screen = camera->WorldToScreenPoint(world);
  // A finger reaches only what the screen shows.
  if (!engine::Screen::Of(engine).Contains({screen.x, screen.y})) {
    error = "place '" + place.text + "' is off the screen";
    return std::nullopt;
  }
  return engine::Vector2{screen.x, screen.y};
}

// Same point as PlaceScreenPoint, except for a big weapon gear dropped on a cell. Such a gear
// covers a block of two by two cells, and the drop aims at the middle of the block whose top left
// cell is `to`.
std::optional<engine::Vector2> DropScreenPoint(engine::Engine& engine, const Place& from, const Place& to,
                                               std::string& error) {
  std::optional<engine::Vector2> point = PlaceScreenPoint(engine, to, false, error);
  const SlotManager* board = SlotManager::Instance();
  // A failed lookup passes through here with its error already set. Past this line `to.index` is
  // known to be a real grid slot and a main camera exists, so neither is tested again below.
  if (!point || !board || to.kind != Place::Kind::Cell) return point;
  const Slot* fromSlot = SlotAt(*board, from);
  const GearBase* gear = fromSlot ? fromSlot->ChildGear() : nullptr;
  // An empty or unknown `from` is no error here; the drop then aims at the cell's own centre.
  if (!gear || !gear->IsWeaponGear() || !static_cast<const WeaponGear*>(gear)->IsBig()) return point;
  const int columns = board->Columns();
  // The row count comes from the length of the slot list, so the block test below agrees with the
  // list that is indexed.
  const int rows = static_cast<int>(board->GridSlots().size()) / columns;
  const int row = to.index / columns;
  const int column = to.index % columns;
  // With 5 columns, index 4 is column 4 of row 0 and has no right neighbour, so the plain cell
  // point is kept.
  if (column + 1 >= columns || row + 1 >= rows) return point;  // no block starts here: the cell itself
  const Slot* topLeft = board->GridSlot(to.index);
  // One row down and one column right: with 5 columns, index 7 (row 1, column 2) pairs with 7 + 5
  // + 1 = 13 (row 2, column 3). The midpoint of the two is the centre of the block.
  const Slot* bottomRight = board->GridSlot(to.index + columns + 1);
  const engine::Vector3 centre = (topLeft->transform().Position() + bottomRight->transform().Position()) * 0.5f;
  const engine::Vector3 screen = engine::Camera::Main()->WorldToScreenPoint(centre);
  return engine::Vector2{screen.x, screen.y};
}

}  // namespace control
