#include "interface/sound_bank.hpp"

#include <string>

#include "Concretes/AudioManager.hpp"
#include "engine/audio.hpp"
#include "engine/core.hpp"

namespace content {

namespace {

using Wave = engine::AudioClip::Wave;

engine::AudioSource& Source(engine::Engine& e, engine::Transform& parent, std::shared_ptr<engine::AudioClip> clip,
                            float volume = 1.0f) {
  auto& o = e.CreateObject(clip->name, &parent);
  auto& source = *o.AddComponent<engine::AudioSource>(std::move(clip));
  source.volume = volume;
  return source;
}

// Frequencies of the notes the jingles and the loop use.
constexpr float C4 = 261.63f, D4 = 293.66f, E4 = 329.63f, F4 = 349.23f, G4 = 392.0f, A4 = 440.0f, B4 = 493.88f;
constexpr float C5 = 523.25f, D5 = 587.33f, E5 = 659.25f, G5 = 783.99f, C3 = 130.81f, G3 = 196.0f, A3 = 220.0f, F3 = 174.61f;

}  // namespace

AudioManager& BuildSounds(engine::Engine& e) {
  auto& o = e.CreateObject("AudioManager");
  auto& t = o.transform();
  // Sources are made before the manager, so that it finds them in its creation step.
  auto& attack1 = Source(e, t, engine::AudioClip::Tone("attack 1", Wave::Noise, 1800, 600, 0.12f, 0.35f));
  auto& attack2 = Source(e, t, engine::AudioClip::Tone("attack 2", Wave::Triangle, 900, 300, 0.14f, 0.45f));
  auto& chest = Source(e, t, engine::AudioClip::Melody("chest open", {G4, C5, E5, G5}, 0.08f, 0.35f));
  auto& click = Source(e, t, engine::AudioClip::Tone("click select", Wave::Square, 1200, 900, 0.05f, 0.25f));
  auto& footstep = Source(e, t, engine::AudioClip::Melody("footsteps", {110, 0, 98, 0}, 0.12f, 0.25f), 0.6f);
  footstep.loop = true;
  auto& drop = Source(e, t, engine::AudioClip::Tone("gear add drop", Wave::Triangle, 320, 180, 0.12f, 0.5f));
  auto& merge = Source(e, t, engine::AudioClip::Melody("gear merge", {E5, G5}, 0.07f, 0.35f));
  auto& trigger = Source(e, t, engine::AudioClip::Tone("gear trigger", Wave::Square, 2400, 2000, 0.025f, 0.08f), 0.5f);
  auto& hit = Source(e, t, engine::AudioClip::Tone("hit", Wave::Noise, 500, 120, 0.09f, 0.45f));
  auto& popup = Source(e, t, engine::AudioClip::Melody("popup store open", {C5, E5, G5, C5 * 2}, 0.09f, 0.3f));
  auto& cards = Source(e, t, engine::AudioClip::Melody("roguelike card spawn", {A4, D5, A4, E5}, 0.06f, 0.3f));
  // Eight bars of a soft bass line and melody, looped while the music is on.
  auto& music = Source(e, t,
                       engine::AudioClip::Melody("music", {C3, G3, C4, E4, A3, E4, A4, C5, F3, C4, F4, A4, G3, D4, G4, B4,
                                                           C3, G3, E4, G4, A3, C4, E4, A4, F3, A3, C4, F4, G3, B4, D5, G4},
                                                 0.3f, 0.12f),
                       0.5f);
  music.loop = true;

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
  audio._music = music;
  return audio;
}

}  // namespace content
