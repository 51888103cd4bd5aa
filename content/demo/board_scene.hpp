#pragma once
// A scene the size of a game frame, made of engine parts only: 36 gears of
// twelve teeth on a tilted 6 x 6 board with a slot box under each, their value
// labels, 60 sprites of 128 pixels (some flashing, some with health bars on
// world canvases), 10 floating texts and a head-up display. The drawing
// benchmark and the render tests draw it.

#include "engine/engine.hpp"

namespace demo {

engine::SceneDefinition BoardScene();

}  // namespace demo
