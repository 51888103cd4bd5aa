#pragma once
// Building sounds from layers: each layer is one oscillator (or filtered noise)
// with its own pitch glide, envelope and filters, placed at a time in the sound.
// A finished sound can be brought to a loudness and turned into clips, one take
// per pitch, so a source can vary its pitch a little from play to play.
// A sound is a recipe: its steps are kept as they are given and played out
// only when its samples are asked for, so clips made from it cost nothing
// until they are heard.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/audio.hpp"

namespace engine::synthesis {

// Attack to full level, decay to the sustain level, hold it, then release to silence.
struct Envelope {
  float attack = 0.004f;
  float decay = 0.1f;
  float sustain = 0.0f;
  float hold = 0.0f;
  float release = 0.02f;
  float Length() const { return attack + decay + hold + release; }
  float At(float t) const;
};

enum class Shape { Sine, Triangle, Square, Saw, Noise };

struct Layer {
  Shape shape = Shape::Sine;
  float startHz = 440.0f;
  float endHz = 440.0f;  // the glide is exponential, over the envelope's length
  float at = 0.0f;       // seconds from the sound's start
  Envelope envelope;
  float gain = 1.0f;
  float lowPassHz = 0.0f;   // one-pole filters; 0 leaves the layer open
  float highPassHz = 0.0f;
  float vibratoHz = 0.0f;
  float vibratoDepth = 0.0f;  // as a fraction of the pitch
};

// A mono sound under construction, in floating point.
class Sound {
 public:
  explicit Sound(float seconds, int sampleRate = 44100);
  // Adds a layer; `pitch` scales its frequencies (a take's variation).
  void Add(const Layer& layer, float pitch = 1.0f);
  // Mixes another sound in at `at` seconds.
  void Mix(const Sound& other, float at, float gain = 1.0f);
  // Scales the whole sound so that its loudest window (400 ms unless told) reads `lufs`.
  void SetLoudness(float lufs, float windowSeconds = 0.4f);
  void Scale(float gain);
  float Peak() const;
  int SampleRate() const { return sampleRate_; }
  size_t FrameCount() const { return frames_; }
  // The samples, made from the steps so far.
  std::vector<float> Samples() const;
  // A clip that makes its samples when first asked for them (see AudioClip).
  std::shared_ptr<AudioClip> ToClip(std::string name) const;

 private:
  struct AddStep {
    Layer layer;
    float pitch;
  };
  struct MixStep {
    std::shared_ptr<const Sound> other;
    float at, gain;
  };
  struct LoudnessStep {
    float lufs, windowSeconds;
  };
  struct ScaleStep {
    float gain;
  };
  using Step = std::variant<AddStep, MixStep, LoudnessStep, ScaleStep>;

  int sampleRate_;
  size_t frames_;
  std::vector<Step> steps_;
};

// Loudness in LUFS of the loudest 400 ms window (stepped by 100 ms), K-weighted as
// loudness meters weigh it; a sound shorter than the window is measured with the
// silence after it. Silence reads -70.
float MomentaryLoudness(const std::vector<float>& samples, int sampleRate);
float Loudness(const std::vector<float>& samples, int sampleRate, float windowSeconds);
float MomentaryLoudness(const AudioClip& clip, float volume = 1.0f);
// The same over 3 s windows: short-term loudness, as meters show it for music.
float ShortTermLoudness(const AudioClip& clip, float volume = 1.0f);

// Takes of one design at a few pitches: `design(pitch)` builds the sound.
template <class Design>
std::vector<std::shared_ptr<AudioClip>> Takes(const std::string& name, const std::vector<float>& pitches,
                                              Design design) {
  std::vector<std::shared_ptr<AudioClip>> takes;
  takes.reserve(pitches.size());
  for (float pitch : pitches) takes.push_back(design(pitch).ToClip(name));
  return takes;
}

}  // namespace engine::synthesis
