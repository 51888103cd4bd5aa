#pragma once
// The game's sounds, synthesised when the scene is built: one short, distinct
// clip per event, and a quiet music loop.

#include "engine/engine.hpp"

class AudioManager;

namespace content {

// Creates the audio manager's object with one source per sound and wires them.
AudioManager& BuildSounds(engine::Engine& e);

}  // namespace content
