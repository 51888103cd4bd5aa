#include "interface/sound_designs.hpp"

#include <cmath>
#include <stdexcept>
#include <string_view>

#include "engine/sound_synthesis.hpp"

namespace content::sounds {

namespace {

using engine::synthesis::Envelope;
using engine::synthesis::Layer;
using engine::synthesis::Shape;
using engine::synthesis::Sound;

// A little pitch variation from play to play, never enough to change the note's character.
const std::vector<float> kPitches = {0.96f, 0.98f, 1.0f, 1.02f, 1.04f};

float Note(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

Envelope Struck(float decay, float attack = 0.002f) { return {attack, decay, 0.0f, 0.0f, 0.01f}; }

// A struck metal bar: a fundamental with two inharmonic partials that die sooner.
void Bell(Sound& s, float hz, float at, float decay, float gain, float pitch) {
  s.Add({.shape = Shape::Sine, .startHz = hz, .endHz = hz, .at = at, .envelope = Struck(decay), .gain = gain}, pitch);
  s.Add({.shape = Shape::Sine, .startHz = hz * 2.76f, .endHz = hz * 2.76f, .at = at,
         .envelope = Struck(decay * 0.45f), .gain = gain * 0.3f},
        pitch);
  s.Add({.shape = Shape::Sine, .startHz = hz * 5.4f, .endHz = hz * 5.4f, .at = at, .envelope = Struck(decay * 0.2f),
         .gain = gain * 0.12f},
        pitch);
}

Sound Finished(Sound s, float lufs) {
  s.SetLoudness(lufs);
  return s;
}

// A throw: a breath of filtered air rising past the hero, with a faint whistle.
Sound Throw(float pitch, float airHz, float whistleFrom, float whistleTo) {
  Sound s(0.3f);
  s.Add({.shape = Shape::Noise, .envelope = {0.07f, 0.18f, 0.0f, 0.0f, 0.02f}, .gain = 0.8f, .lowPassHz = airHz,
         .highPassHz = 250.0f},
        pitch);
  s.Add({.shape = Shape::Sine, .startHz = whistleFrom, .endHz = whistleTo, .at = 0.02f,
         .envelope = {0.04f, 0.16f, 0.0f, 0.0f, 0.02f}, .gain = 0.18f},
        pitch);
  return Finished(s, kEffectLoudness);
}

Sound ChestOpen(float pitch) {
  Sound s(1.0f);
  // The lid's creak, then the treasure's sparkle.
  s.Add({.shape = Shape::Saw, .startHz = 150.0f, .endHz = 115.0f, .envelope = {0.02f, 0.05f, 0.6f, 0.12f, 0.08f},
         .gain = 0.35f, .lowPassHz = 800.0f, .vibratoHz = 23.0f, .vibratoDepth = 0.04f},
        pitch);
  const int notes[] = {67, 72, 76, 79};
  for (int i = 0; i < 4; ++i) Bell(s, Note(notes[i]), 0.16f + 0.11f * static_cast<float>(i), 0.5f, 0.5f, pitch);
  return Finished(s, kEffectLoudness);
}

Sound ClickSelect(float pitch) {
  Sound s(0.09f);
  s.Add({.shape = Shape::Sine, .startHz = 1900.0f, .endHz = 1500.0f, .envelope = Struck(0.035f, 0.001f), .gain = 0.6f},
        pitch);
  s.Add({.shape = Shape::Triangle, .startHz = 950.0f, .endHz = 900.0f, .envelope = Struck(0.05f, 0.001f),
         .gain = 0.4f},
        pitch);
  s.Add({.shape = Shape::Noise, .envelope = Struck(0.012f, 0.0005f), .gain = 0.3f, .lowPassHz = 5000.0f,
         .highPassHz = 1500.0f},
        pitch);
  return Finished(s, kEffectLoudness);
}

// Two soft steps a loop, the second a little lower, as left and right feet differ.
Sound Footsteps(float pitch) {
  Sound s(0.6f);
  for (int step = 0; step < 2; ++step) {
    const float at = 0.3f * static_cast<float>(step);
    const float foot = step == 0 ? 1.0f : 0.92f;
    s.Add({.shape = Shape::Sine, .startHz = 120.0f * foot, .endHz = 60.0f * foot, .at = at,
           .envelope = Struck(0.09f, 0.003f), .gain = 0.9f},
          pitch);
    s.Add({.shape = Shape::Noise, .at = at, .envelope = Struck(0.045f, 0.002f), .gain = 0.45f, .lowPassHz = 600.0f,
           .highPassHz = 80.0f},
          pitch);
  }
  return Finished(s, kEffectLoudness);
}

// A gear set into its cell: a low thump and the ring of the metal.
Sound GearDrop(float pitch) {
  Sound s(0.32f);
  s.Add({.shape = Shape::Sine, .startHz = 190.0f, .endHz = 120.0f, .envelope = Struck(0.14f), .gain = 0.8f}, pitch);
  s.Add({.shape = Shape::Sine, .startHz = 640.0f, .endHz = 630.0f, .envelope = Struck(0.13f, 0.001f), .gain = 0.25f},
        pitch);
  s.Add({.shape = Shape::Sine, .startHz = 1410.0f, .endHz = 1400.0f, .envelope = Struck(0.07f, 0.001f),
         .gain = 0.15f},
        pitch);
  s.Add({.shape = Shape::Noise, .envelope = Struck(0.02f, 0.001f), .gain = 0.3f, .lowPassHz = 2500.0f,
         .highPassHz = 400.0f},
        pitch);
  return Finished(s, kEffectLoudness);
}

// Two gears become one: a rising chord of bells over a swelling hum.
Sound GearMerge(float pitch) {
  Sound s(0.6f);
  s.Add({.shape = Shape::Sine, .startHz = 220.0f, .endHz = 440.0f, .envelope = {0.05f, 0.25f, 0.0f, 0.0f, 0.02f},
         .gain = 0.25f},
        pitch);
  const int notes[] = {76, 79, 84};
  for (int i = 0; i < 3; ++i) Bell(s, Note(notes[i]), 0.08f * static_cast<float>(i), 0.38f, 0.45f, pitch);
  return Finished(s, kEffectLoudness);
}

// The tick of one step of the chain: small and bright, so it sits above the music without a thud.
Sound GearTick(float pitch) {
  Sound s(0.1f);
  s.Add({.shape = Shape::Sine, .startHz = 2600.0f, .endHz = 2500.0f, .envelope = Struck(0.025f, 0.0005f),
         .gain = 0.5f},
        pitch);
  s.Add({.shape = Shape::Sine, .startHz = 1300.0f, .endHz = 1280.0f, .envelope = Struck(0.07f, 0.0005f),
         .gain = 0.35f},
        pitch);
  s.Add({.shape = Shape::Noise, .envelope = Struck(0.006f, 0.0005f), .gain = 0.15f, .lowPassHz = 8000.0f,
         .highPassHz = 3000.0f},
        pitch);
  return Finished(s, kTickLoudness);
}

// A blow landing: a body thump with a short, dark crack, never a burst of hiss.
Sound Hit(float pitch) {
  Sound s(0.24f);
  s.Add({.shape = Shape::Sine, .startHz = 170.0f, .endHz = 65.0f, .envelope = Struck(0.13f), .gain = 0.9f}, pitch);
  s.Add({.shape = Shape::Noise, .envelope = Struck(0.05f, 0.001f), .gain = 0.45f, .lowPassHz = 1200.0f,
         .highPassHz = 150.0f},
        pitch);
  s.Add({.shape = Shape::Triangle, .startHz = 320.0f, .endHz = 200.0f, .envelope = Struck(0.06f, 0.001f),
         .gain = 0.2f},
        pitch);
  return Finished(s, kEffectLoudness);
}

// A panel rising into view: a soft upward rush and an opening fifth.
Sound PopupOpen(float pitch) {
  Sound s(0.75f);
  s.Add({.shape = Shape::Noise, .envelope = {0.12f, 0.12f, 0.0f, 0.0f, 0.02f}, .gain = 0.35f, .lowPassHz = 2000.0f,
         .highPassHz = 400.0f},
        pitch);
  const int notes[] = {72, 79, 84};
  for (int i = 0; i < 3; ++i) Bell(s, Note(notes[i]), 0.12f + 0.1f * static_cast<float>(i), 0.4f, 0.45f, pitch);
  return Finished(s, kEffectLoudness);
}

// Cards dealt: quick high bells and a shimmer.
Sound CardsDealt(float pitch) {
  Sound s(0.65f);
  const int notes[] = {81, 86, 88, 93};
  for (int i = 0; i < 4; ++i) Bell(s, Note(notes[i]), 0.07f * static_cast<float>(i), 0.25f, 0.5f, pitch);
  s.Add({.shape = Shape::Noise, .envelope = {0.05f, 0.3f, 0.0f, 0.0f, 0.02f}, .gain = 0.06f, .lowPassHz = 10000.0f,
         .highPassHz = 5000.0f},
        pitch);
  return Finished(s, kEffectLoudness);
}

// A drop the board refuses: two soft, falling notes, muffled so they never sound alarming.
Sound RefusedDrop(float pitch) {
  Sound s(0.36f);
  s.Add({.shape = Shape::Triangle, .startHz = Note(64), .endHz = Note(64), .envelope = Struck(0.12f, 0.005f),
         .gain = 0.6f, .lowPassHz = 1400.0f},
        pitch);
  s.Add({.shape = Shape::Triangle, .startHz = Note(59), .endHz = Note(58), .at = 0.13f,
         .envelope = Struck(0.18f, 0.005f), .gain = 0.6f, .lowPassHz = 1400.0f},
        pitch);
  return Finished(s, kEffectLoudness);
}

// A soldier going down: a falling groan over a soft body thump, short enough
// that a wave's kills in a row never blur into one another.
Sound Fall(float pitch) {
  Sound s(0.42f);
  s.Add({.shape = Shape::Triangle, .startHz = 330.0f, .endHz = 120.0f, .envelope = {0.01f, 0.3f, 0.0f, 0.0f, 0.03f},
         .gain = 0.45f, .lowPassHz = 1200.0f},
        pitch);
  s.Add({.shape = Shape::Sine, .startHz = 110.0f, .endHz = 55.0f, .at = 0.12f, .envelope = Struck(0.16f, 0.003f),
         .gain = 0.8f},
        pitch);
  s.Add({.shape = Shape::Noise, .at = 0.12f, .envelope = Struck(0.05f, 0.002f), .gain = 0.3f, .lowPassHz = 700.0f,
         .highPassHz = 90.0f},
        pitch);
  return Finished(s, kEffectLoudness);
}

// An upgrade taken: a bright rising pair of bells over a short bright sweep.
Sound CardPick(float pitch) {
  Sound s(0.5f);
  Bell(s, Note(79), 0.0f, 0.22f, 0.5f, pitch);
  Bell(s, Note(86), 0.08f, 0.32f, 0.55f, pitch);
  s.Add({.shape = Shape::Sine, .startHz = 900.0f, .endHz = 1800.0f, .envelope = {0.02f, 0.1f, 0.0f, 0.0f, 0.02f},
         .gain = 0.12f},
        pitch);
  return Finished(s, kEffectLoudness);
}

// Every effect: its name (what the content tables and the audio manager call
// it by), how it is made, and whether it loops.
struct Design {
  const char* name;
  Sound (*make)(float pitch);
  bool loop = false;
};

const Design kDesigns[] = {
    {"attack 1", [](float p) { return Throw(p, 1500.0f, 380.0f, 760.0f); }},
    {"attack 2", [](float p) { return Throw(p, 950.0f, 620.0f, 300.0f); }},
    {"card pick", CardPick},
    {"chest open", ChestOpen},
    {"click select", ClickSelect},
    {"fall", Fall},
    {"footsteps", Footsteps, true},
    {"gear add drop", GearDrop},
    {"gear merge", GearMerge},
    {"gear trigger", GearTick},
    {"hit", Hit},
    {"popup store open", PopupOpen},
    {"roguelike card spawn", CardsDealt},
    {"refused drop", RefusedDrop},
};

std::vector<Effect> MakeEffects() {
  std::vector<Effect> effects;
  for (const Design& design : kDesigns)
    effects.push_back({design.name, engine::synthesis::Takes(design.name, kPitches, design.make), design.loop});
  return effects;
}

// ---- Music ---------------------------------------------------------------

constexpr int kMusicRate = 22050;
constexpr float kBeat = 0.625f;  // 96 beats a minute
constexpr float kBar = 4.0f * kBeat;

struct Chord {
  int bass;           // the root, low
  int tones[3];       // the pad's three notes
};

constexpr Chord Am{45, {57, 60, 64}}, F{41, {53, 57, 60}}, C{48, {55, 60, 64}}, G{43, {55, 59, 62}},
    Em{40, {52, 55, 59}}, Dm{38, {50, 53, 57}}, E{40, {52, 56, 59}};

// A section: eight bars of chords and, where it has one, a tune of eighth notes
// (a MIDI note, 0 for a rest, -1 to hold the note before).
struct Section {
  Chord chords[8];
  bool drums;
  bool arpeggio;
  int tune[8][8];
};

void Pad(Sound& s, const Chord& chord, float at, float gain) {
  for (int tone : chord.tones)
    s.Add({.shape = Shape::Triangle, .startHz = Note(tone), .endHz = Note(tone), .at = at,
           .envelope = {0.35f, 0.3f, 0.7f, kBar - 0.9f, 0.5f}, .gain = gain, .lowPassHz = 1100.0f,
           .vibratoHz = 4.5f, .vibratoDepth = 0.002f});
}

void Bass(Sound& s, const Chord& chord, float at, bool driving) {
  const int steps = driving ? 8 : 2;
  const float length = kBar / static_cast<float>(steps);
  for (int i = 0; i < steps; ++i) {
    const int note = driving && i % 4 == 3 ? chord.bass + 12 : chord.bass;
    s.Add({.shape = Shape::Sine, .startHz = Note(note), .endHz = Note(note), .at = at + length * static_cast<float>(i),
           .envelope = {0.01f, length * 0.5f, 0.5f, length * 0.3f, 0.05f}, .gain = 0.5f});
    s.Add({.shape = Shape::Triangle, .startHz = Note(note), .endHz = Note(note),
           .at = at + length * static_cast<float>(i), .envelope = Struck(length * 0.6f, 0.01f), .gain = 0.15f,
           .lowPassHz = 700.0f});
  }
}

void Drums(Sound& s, float at, bool full) {
  for (int beat = 0; beat < 4; ++beat) {
    const float t = at + kBeat * static_cast<float>(beat);
    if (full || beat % 2 == 0)
      s.Add({.shape = Shape::Sine, .startHz = 120.0f, .endHz = 45.0f, .at = t, .envelope = Struck(0.16f, 0.002f),
             .gain = 0.55f});
    if (beat % 2 == 1)
      s.Add({.shape = Shape::Noise, .at = t, .envelope = Struck(0.09f, 0.002f), .gain = 0.12f, .lowPassHz = 3000.0f,
             .highPassHz = 900.0f});
    s.Add({.shape = Shape::Noise, .at = t + kBeat * 0.5f, .envelope = Struck(0.03f, 0.001f), .gain = 0.07f,
           .highPassHz = 7000.0f});
  }
}

void Arpeggio(Sound& s, const Chord& chord, float at) {
  const int order[8] = {0, 1, 2, 1, 0, 2, 1, 2};
  for (int i = 0; i < 8; ++i) {
    const int note = chord.tones[order[i]] + 12;
    s.Add({.shape = Shape::Sine, .startHz = Note(note), .endHz = Note(note), .at = at + kBeat * 0.5f * static_cast<float>(i),
           .envelope = Struck(0.3f, 0.005f), .gain = 0.16f});
  }
}

void Tune(Sound& s, const int (&bar)[8], float at) {
  for (int i = 0; i < 8; ++i) {
    if (bar[i] <= 0) continue;
    int length = 1;
    while (i + length < 8 && bar[i + length] == -1) ++length;
    const float seconds = kBeat * 0.5f * static_cast<float>(length);
    const float hz = Note(bar[i]);
    const Envelope held{0.02f, 0.12f, 0.6f, std::max(seconds - 0.2f, 0.0f), 0.12f};
    const float t = at + kBeat * 0.5f * static_cast<float>(i);
    s.Add({.shape = Shape::Sine, .startHz = hz, .endHz = hz, .at = t, .envelope = held, .gain = 0.3f,
           .vibratoHz = 5.0f, .vibratoDepth = 0.004f});
    s.Add({.shape = Shape::Triangle, .startHz = hz * 2.0f, .endHz = hz * 2.0f, .at = t, .envelope = held,
           .gain = 0.05f, .lowPassHz = 3000.0f});
  }
}

std::shared_ptr<engine::AudioClip> MakeMusic() {
  constexpr int R = 0, H = -1;
  const Section sections[] = {
      // The opening: chords and a rippling arpeggio, no drums, no tune.
      {{Am, F, C, G, Am, F, C, G}, false, true, {}},
      // The march: bass in eighths, drums, the tune.
      {{Am, F, C, G, Am, F, C, G},
       true,
       false,
       {{76, H, 74, 72, 69, H, H, R},
        {72, H, 74, 76, 77, H, 76, R},
        {79, H, 76, H, 72, H, 74, 76},
        {74, H, H, H, 71, H, R, R},
        {76, H, 79, H, 81, H, 79, 76},
        {77, H, 76, 74, 72, H, 69, H},
        {72, H, 74, H, 76, H, 79, H},
        {74, H, H, H, H, H, R, R}}},
      // The bridge: new chords, a slow tune over the arpeggio.
      {{F, G, Em, Am, Dm, Em, F, G},
       false,
       true,
       {{72, H, H, H, 69, H, H, H},
        {71, H, H, H, 74, H, H, H},
        {79, H, H, H, 76, H, H, H},
        {76, H, H, H, 72, H, H, H},
        {74, H, H, H, 77, H, H, H},
        {76, H, H, H, 71, H, H, H},
        {72, H, H, H, 69, H, H, H},
        {71, H, H, H, 74, H, H, R}}},
      // The return: the march, fuller, turning on E back to the opening.
      {{Am, F, C, G, Am, F, Dm, E},
       true,
       true,
       {{81, H, 79, 76, 74, H, 76, R},
        {77, H, 76, 74, 72, H, 69, R},
        {76, H, 79, H, 84, H, 83, 79},
        {79, H, H, H, 74, H, R, R},
        {76, H, 79, H, 81, H, 83, 84},
        {81, H, 77, H, 76, H, 72, H},
        {74, H, 77, H, 81, H, 77, H},
        {76, H, H, H, 68, H, 71, R}}},
  };
  const int bars = static_cast<int>(std::size(sections)) * 8;
  Sound music(kBar * static_cast<float>(bars), kMusicRate);
  float at = 0.0f;
  for (const Section& section : sections) {
    for (int bar = 0; bar < 8; ++bar, at += kBar) {
      const Chord& chord = section.chords[bar];
      Pad(music, chord, at, section.drums ? 0.09f : 0.12f);
      Bass(music, chord, at, section.drums);
      if (section.drums) Drums(music, at, section.arpeggio);
      if (section.arpeggio) Arpeggio(music, chord, at);
      Tune(music, section.tune[bar], at);
    }
  }
  music.SetLoudness(kMusicLoudness, 3.0f);
  return music.ToClip("music");
}

}  // namespace

const std::vector<Effect>& Effects() {
  static const std::vector<Effect> effects = MakeEffects();
  return effects;
}

const std::vector<std::string>& EffectNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const Design& design : kDesigns) all.emplace_back(design.name);
    return all;
  }();
  return names;
}

bool IsEffect(std::string_view name) {
  for (const Design& design : kDesigns)
    if (name == design.name) return true;
  return false;
}

const Effect& EffectNamed(const std::string& name) {
  for (const Effect& effect : Effects())
    if (effect.name == name) return effect;
  throw std::out_of_range("no sound effect named " + name);
}

const std::shared_ptr<engine::AudioClip>& Music() {
  static const std::shared_ptr<engine::AudioClip> music = MakeMusic();
  return music;
}

}  // namespace content::sounds
