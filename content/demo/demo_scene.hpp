#pragma once
// A small scene that exercises the engine core (spinning objects, timed
// routines, delayed calls, a static event, templates and deferred destroys)
// and keeps a tally of what happened, so a headless run can report it.

#include <cstdint>
#include <string>

#include "engine/engine.hpp"

namespace demo {

struct DemoTally {
  int spawned = 0;
  int destroyed = 0;
  int ticks = 0;
  int eventsRaised = 0;
  int eventsHeard = 0;
  int delayedCalls = 0;
  int clicks = 0;
  int contactSteps = 0;
  float spinnerDegrees = 0.0f;
};

// The tally of the demo scene built last.
DemoTally& Tally();

engine::SceneDefinition DemoScene();

// One line per fact, for the headless report.
std::string DescribeTally(const engine::Engine& engine);

}  // namespace demo
