#include "interface/sound_bank.hpp"

#include <string>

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
  auto& attack1 = Source(e, t, "attack 1");
  auto& attack2 = Source(e, t, "attack 2");
  auto& chest = Source(e, t, "chest open");
  auto& click = Source(e, t, "click select");
  auto& footstep = Source(e, t, "footsteps");
  auto& drop = Source(e, t, "gear add drop");
  auto& merge = Source(e, t, "gear merge");
  auto& trigger = Source(e, t, "gear trigger");
  auto& hit = Source(e, t, "hit");
  auto& popup = Source(e, t, "popup store open");
  auto& cards = Source(e, t, "roguelike card spawn");
  auto& refused = Source(e, t, "refused drop");
  auto& music = MusicSource(e, t);

  auto& audio = *o.AddComponent<AudioManager>();
  audio._attackSound1 = attack1;
  audio._attackSound2 = attack2;
  audio._chestOpenSound = chest;
  audio._clickSelectSound = click;
  audio._footstepSound = footstep;
  audio._gearAddDropSound = drop;
  audio._gearMergeSound = merge;
  audio._gearTriggerSound = trigger;
  audio._hitSound = hit;
  audio._popupStoreOpenSound = popup;
  audio._roguelikeCardSpawnSound = cards;
  audio._refusedDropSound = refused;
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
