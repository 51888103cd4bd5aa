#pragma once
// The game's sounds wired to the audio manager: one source per effect, holding
// its takes, and the music loop (the sounds themselves are in sound_designs).

#include "engine/engine.hpp"

class AudioManager;

namespace content {

// Creates the audio manager's object with one source per sound and wires them.
AudioManager& BuildSounds(engine::Engine& e);
// The loading screen's audio: the music alone, under the saved music switch.
AudioManager& BuildLoadingMusic(engine::Engine& e);

}  // namespace content
