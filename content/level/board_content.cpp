// The board: the main camera (its ray picks the gears), the cells area below the
// battlefield, and the board itself.
//
// The board issue (13) puts SlotManager, the slots, the starting gears and the
// buy-gear machinery here.

#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "level/level_layout.hpp"
#include "level/level_scene.hpp"

namespace content {

void BuildBoard(LevelParts& parts) {
  namespace layout = level_layout;
  engine::Engine& e = parts.engine;
  auto& cameraObject = e.CreateObject("Main Camera");
  cameraObject.SetTag(engine::Camera::kMainCameraTag);
  cameraObject.transform().SetPosition({0, 0, layout::kCameraZ});
  engine::Ref<engine::Camera> camera = cameraObject.AddComponent<engine::Camera>();
  camera->SetProjection(engine::Camera::Projection::Orthographic);
  camera->SetOrthographicSize(layout::kCameraHalfHeight);

  // The cells area: everything of the board goes under it.
  auto& board = e.CreateObject("Board");
  board.transform().SetPosition({0, (layout::kBoardTopY + layout::kBoardBottomY) * 0.5f, 0});
}

}  // namespace content
