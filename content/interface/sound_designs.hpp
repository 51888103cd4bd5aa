#pragma once
// The game's sound effects and music, built from layered synthesis. Each effect
// comes as a few takes at slightly different pitches and is brought to one
// loudness, so that no effect drowns the others; the gear tick, heard at every
// step of the chain, sits a little below the rest.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.hpp"

namespace content::sounds {

// The loudness every effect is brought to (its loudest 400 ms, LUFS), and the
// gear tick's, which plays so often that it stays just under the others.
constexpr float kEffectLoudness = -23.0f;
constexpr float kTickLoudness = -24.5f;
// The music sits well under the effects (short-term loudness, LUFS).
constexpr float kMusicLoudness = -32.0f;

struct Effect {
  std::string name;
  std::vector<std::shared_ptr<engine::AudioClip>> takes;
  bool loop = false;
};

// Every effect by name ("hit", "gear trigger", ...), made once per process.
const std::vector<Effect>& Effects();
// The effects' names, known without making a sound: what the content tables may name.
const std::vector<std::string>& EffectNames();
bool IsEffect(std::string_view name);
const Effect& EffectNamed(const std::string& name);
// The music: sections of eight bars, about 80 s before it comes round again.
const std::shared_ptr<engine::AudioClip>& Music();

}  // namespace content::sounds
