/*
 * Forwards time queries and settings to the clock of the current engine. Each call looks up
 * Engine::Current() again, so nothing is cached here and the answers follow whichever engine is
 * current at that moment.
 */
#include "engine/time.hpp"

#include "engine/engine.hpp"

namespace engine {

float Time::DeltaTime() { return Engine::Current().time().DeltaTime(); }
float Time::UnscaledDeltaTime() { return Engine::Current().time().UnscaledDeltaTime(); }
double Time::Now() { return Engine::Current().time().Time(); }
double Time::UnscaledNow() { return Engine::Current().time().UnscaledTime(); }
uint64_t Time::FrameCount() { return Engine::Current().time().FrameCount(); }
float Time::TimeScale() { return Engine::Current().time().TimeScale(); }
void Time::SetTimeScale(float scale) { Engine::Current().time().SetTimeScale(scale); }
int Time::TargetFrameRate() { return Engine::Current().time().TargetFrameRate(); }
void Time::SetTargetFrameRate(int fps) { Engine::Current().time().SetTargetFrameRate(fps); }

}  // namespace engine
