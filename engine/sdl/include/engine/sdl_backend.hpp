#pragma once
// The SDL2 back end: a resizable window with an OpenGL context, or offscreen
// drawing through EGL with no display (screenshots, render tests); both draw
// with the same GL renderer. Sound through SDL2_mixer, mouse and touch as
// the engine's pointer.

#include <memory>
#include <string>

#include "engine/backend.hpp"

namespace engine {

std::unique_ptr<Backend> MakeSdlBackend();

// The software path, offscreen only: the scene flattened and drawn by SDL's
// software renderer. Kept to compare the GL renderer against.
std::unique_ptr<Backend> MakeSdlSoftwareBackend();

// True when SDL can open a window here (a display is reachable).
bool SdlDisplayAvailable(std::string* why = nullptr);

// True when there is a sound device or server for SDL to open; otherwise one
// line of why, and sound is left off without the audio library's own noise.
bool AudioDeviceLikely(std::string* why = nullptr);

}  // namespace engine
