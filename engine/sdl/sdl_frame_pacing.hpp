#pragma once
// Holds a window's frames to the target rate: sleeps off what is left of the
// frame since `lastFrame` (SDL performance-counter ticks), then moves it on.

#include <SDL.h>

namespace engine {

inline void PaceToFrameRate(int targetFrameRate, Uint64& lastFrame) {
  const int fps = targetFrameRate > 0 ? targetFrameRate : 60;
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  const Uint64 frameTicks = frequency / static_cast<Uint64>(fps);
  Uint64 now = SDL_GetPerformanceCounter();
  if (now - lastFrame < frameTicks) {
    const Uint64 wait = frameTicks - (now - lastFrame);
    SDL_Delay(static_cast<Uint32>(wait * 1000 / frequency));
    now = SDL_GetPerformanceCounter();
  }
  lastFrame = now;
}

}  // namespace engine
