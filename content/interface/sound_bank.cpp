#include "interface/sound_bank.hpp"

#include <string>
#include <utility>
#include <vector>

#include "Concretes/AudioManager.hpp"
#include "engine/audio.hpp"
#include "engine/core.hpp"
#include "interface/sound_designs.hpp"

namespace content {

namespace {

// A source for the named effect, holding every take of it; each play picks one.
engine::AudioSource& Source(engine::Engine& e, engine::Transform& parent, const std::string& name) {
  const sounds::Effect& effect = sounds::EffectNamed(name);
  auto& o = e.CreateObject(effect.name, &parent);
  auto& source = *o.AddComponent<engine::AudioSource>(effect.takes.front());
  source.takes = effect.takes;
  source.loop = effect.loop;
  return source;
}

engine::AudioSource& MusicSource(engine::Engine& e, engine::Transform& parent) {
  auto& o = e.CreateObject("music", &parent);
  auto& music = *o.AddComponent<engine::AudioSource>(sounds::Music());
  music.loop = true;
  return music;
}

}  // namespace

AudioManager& BuildSounds(engine::Engine& e) {
  auto& o = e.CreateObject("AudioManager");
  auto& t = o.transform();
  // Sources are made before the manager, so that it finds them in its creation step.
  std::vector<std::pair<std::string, engine::Ref<engine::AudioSource>>> named;
  for (const std::string& name : sounds::EffectNames()) named.emplace_back(name, Source(e, t, name));
  auto& music = MusicSource(e, t);

  auto& audio = *o.AddComponent<AudioManager>();
  audio._namedSounds = std::move(named);
  auto source = [&audio](const char* name) { return engine::Ref<engine::AudioSource>(audio.NamedSource(name)); };
  audio._attackSound1 = source("attack 1");
  audio._attackSound2 = source("attack 2");
  audio._chestOpenSound = source("chest open");
  audio._clickSelectSound = source("click select");
  audio._footstepSound = source("footsteps");
  audio._gearAddDropSound = source("gear add drop");
  audio._gearMergeSound = source("gear merge");
  audio._gearTriggerSound = source("gear trigger");
  audio._hitSound = source("hit");
  audio._popupStoreOpenSound = source("popup store open");
  audio._roguelikeCardSpawnSound = source("roguelike card spawn");
  audio._refusedDropSound = source("refused drop");
  audio._music = music;
  return audio;
}

AudioManager& BuildLoadingMusic(engine::Engine& e) {
  auto& o = e.CreateObject("AudioManager");
  auto& music = MusicSource(e, o.transform());
  // The same manager as the level's, with the music alone: it follows the saved switch.
  auto& audio = *o.AddComponent<AudioManager>();
  audio._music = music;
  return audio;
}

}  // namespace content
