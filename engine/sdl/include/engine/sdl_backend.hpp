#pragma once
// The SDL2 back end: a resizable window (or an offscreen surface), drawing of
// the 3D world, sprites, 3D text and the canvas, text through SDL2_ttf, sound
// through SDL2_mixer, mouse and touch as the engine's pointer.

#include <memory>
#include <string>

#include "engine/backend.hpp"

namespace engine {

std::unique_ptr<Backend> MakeSdlBackend();

// True when SDL can open a window here (a display is reachable).
bool SdlDisplayAvailable(std::string* why = nullptr);

}  // namespace engine
