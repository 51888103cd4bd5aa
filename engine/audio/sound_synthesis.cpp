/*
 * Builds sounds from recipes and measures their loudness. Add, Mix, SetLoudness and Scale only
 * record steps; Samples replays them in order into a float buffer, so a loudness step affects what
 * was added before it and not what comes after. ToClip wraps a copy of the recipe in an AudioClip
 * that renders on first use. The loudness functions share one path: filter the signal, average its
 * energy over sliding windows and take the loudest.
 */
#include "engine/sound_synthesis.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::synthesis {

namespace {

constexpr double kTau = 6.283185307179586;

// One period of a sine, read with linear interpolation: long sounds are built
// once per process, and a table keeps that quick.
const std::array<float, 4097>& SineTable() {
  // The extra entry closes the period, so interpolating after entry 4095 needs no wrap to the
  // start.
  static const std::array<float, 4097> table = [] {
    std::array<float, 4097> t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<float>(std::sin(kTau * static_cast<double>(i) / 4096.0));
    return t;
  }();
  return table;
}

float Sine(double phase) {
  const auto& table = SineTable();
  const double x = (phase - std::floor(phase)) * 4096.0;
  const auto i = static_cast<size_t>(x);
  const float f = static_cast<float>(x - static_cast<double>(i));
  return table[i] + (table[i + 1] - table[i]) * f;
}

float Oscillate(Shape shape, double phase, uint32_t& noise) {
  const double frac = phase - std::floor(phase);
  switch (shape) {
    case Shape::Sine: return Sine(phase);
    case Shape::Triangle: return static_cast<float>(4.0 * std::abs(frac - 0.5) - 1.0);
    case Shape::Square: return frac < 0.5 ? 0.7f : -0.7f;
    case Shape::Saw: return static_cast<float>(2.0 * frac - 1.0) * 0.8f;
    case Shape::Noise:
      noise = noise * 1664525u + 1013904223u;  // a fixed generator: the same sound every run
      return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.0f;
  }
  return 0.0f;
}

// Gives the share of the remaining distance that a one-pole filter moves per sample. At 44100 Hz,
// a 1000 Hz cutoff gives about 0.133; higher cutoffs come closer to 1, which passes the signal
// unchanged.
float OnePole(float cutoffHz, int sampleRate) {
  return 1.0f - static_cast<float>(std::exp(-kTau * cutoffHz / sampleRate));
}

// The two filters loudness meters weigh a signal with: a high shelf near 1.7 kHz
// (the head's effect) and a high pass near 38 Hz, as biquads for the sample rate.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double z1 = 0, z2 = 0;
  double Step(double x) {
    const double y = b0 * x + z1;
    // z1 needs the old z2, so these two updates must stay in this order. The state runs on between
    // calls, so a filter object serves one signal, fed in order.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

std::vector<double> KWeighted(const std::vector<float>& samples, int sampleRate) {
  const double fs = sampleRate;
  double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
  double k = std::tan(M_PI * f0 / fs);
  const double vh = std::pow(10.0, gainDb / 20.0);
  const double vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1.0 + k / q + k * k;
  Biquad shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
               2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  f0 = 38.13547087602444;
  q = 0.5003270373238773;
  k = std::tan(M_PI * f0 / fs);
  a0 = 1.0 + k / q + k * k;
  // The numerator 1, -2, 1 adds up to zero, so a constant offset in the signal is removed and does
  // not count as loudness.
  Biquad highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  std::vector<double> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) out[i] = highPass.Step(shelf.Step(samples[i]));
  return out;
}

float WindowedLoudness(const std::vector<float>& samples, int sampleRate, double windowSeconds) {
  const auto window = static_cast<size_t>(windowSeconds * sampleRate);
  const auto hop = static_cast<size_t>(0.1 * sampleRate);
  // Silence after the sound fills the last window, as a meter would hear it.
  std::vector<float> padded(samples);
  padded.resize(std::max(samples.size(), window) + window, 0.0f);
  const std::vector<double> weighted = KWeighted(padded, sampleRate);
  // Running sums of the squares: the energy of a window is the difference of two entries, however
  // long the window is.
  std::vector<double> squares(weighted.size() + 1, 0.0);
  for (size_t i = 0; i < weighted.size(); ++i) squares[i + 1] = squares[i] + weighted[i] * weighted[i];
  double loudest = 0.0;
  // A sound shorter than the window is averaged over the whole window. A steady 0.1 s sound in a
  // 0.4 s window has a quarter of the energy, so it reads about 6 dB lower.
  for (size_t start = 0; start + window <= std::max(samples.size(), window); start += hop)
    loudest = std::max(loudest, (squares[start + window] - squares[start]) / static_cast<double>(window));
  // The floor avoids the logarithm of zero, and Sound::Samples takes -70 to mean silence.
  if (loudest <= 1e-7) return -70.0f;
  return static_cast<float>(-0.691 + 10.0 * std::log10(loudest));
}

std::vector<float> ClipSamples(const AudioClip& clip, float volume) {
  // Renders the clip here if that has not been done yet.
  const std::vector<int16_t>& made = clip.Samples();
  std::vector<float> samples(made.size());
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(made[i]) / 32767.0f * volume;
  return samples;
}

}  // namespace

// Walks through the stages by taking the length of each off t. With attack 0.01, decay 0.1 and
// sustain 0.5, t = 0.06 is halfway down the decay and gives 0.5 + 0.5 * 0.25 = 0.625. A stage of
// zero length is skipped, so nothing is divided by zero.
float Envelope::At(float t) const {
  if (t < 0.0f) return 0.0f;
  if (t < attack) return t / attack;
  t -= attack;
  if (t < decay) {
    // An exponential-looking fall: quick at first, as struck things sound.
    const float x = 1.0f - t / decay;
    return sustain + (1.0f - sustain) * x * x;
  }
  t -= decay;
  if (t < hold) return sustain;
  t -= hold;
  if (t < release) {
    const float x = 1.0f - t / release;
    return sustain * x * x;
  }
  return 0.0f;
}

namespace {

int16_t ToSample(float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

void AddLayer(std::vector<float>& samples, int sampleRate, const Layer& layer, float pitch) {
  const float length = layer.envelope.Length();
  const auto first = static_cast<size_t>(std::max(layer.at, 0.0f) * static_cast<float>(sampleRate));
  const auto count = static_cast<size_t>(length * static_cast<float>(sampleRate));
  const double startHz = layer.startHz * pitch, endHz = layer.endHz * pitch;
  // The glide is even in ratio, as pitch is heard: from 400 to 100 Hz it passes 200 Hz halfway. If
  // either end is not positive, the pitch stays at startHz.
  const double glide = startHz > 0.0 && endHz > 0.0 ? std::log(endHz / startHz) : 0.0;
  // The cutoffs move with the pitch, so a shifted layer keeps its character.
  const float lowA = layer.lowPassHz > 0.0f ? OnePole(layer.lowPassHz * pitch, sampleRate) : 1.0f;
  const float highA = layer.highPassHz > 0.0f ? OnePole(layer.highPassHz * pitch, sampleRate) : 0.0f;
  // Seeded from the layer's start and frequency: renders repeat exactly, while layers that differ
  // in these usually get different noise. Noise layers alike in both get the same noise and add up
  // in step.
  uint32_t noise = 0x9e3779b9u ^ static_cast<uint32_t>(first * 2654435761u) ^ static_cast<uint32_t>(startHz);
  double phase = 0.0;
  float low1 = 0.0f, low2 = 0.0f, highState = 0.0f;
  // A layer that runs past the end of the sound is cut there; one that starts after it adds
  // nothing.
  for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    double hz = startHz * std::exp(glide * (length > 0.0f ? t / length : 0.0));
    if (layer.vibratoDepth > 0.0f) hz *= 1.0 + layer.vibratoDepth * Sine(layer.vibratoHz * t);
    phase += hz / sampleRate;
    float v = Oscillate(layer.shape, phase, noise);
    low1 += lowA * (v - low1);
    // A second pass through the same low pass makes the slope steeper.
    low2 += lowA * (low1 - low2);
    v = layer.lowPassHz > 0.0f ? low2 : v;
    if (highA > 0.0f) {
      // The high pass follows the slow part of the signal and takes it away.
      highState += highA * (v - highState);
      v -= highState;
    }
    samples[first + i] += v * layer.envelope.At(static_cast<float>(t)) * layer.gain;
  }
}

void ScaleAll(std::vector<float>& samples, float gain) {
  for (float& s : samples) s *= gain;
}

}  // namespace

Sound::Sound(float seconds, int sampleRate)
    : sampleRate_(sampleRate), frames_(static_cast<size_t>(std::max(seconds, 0.0f) * static_cast<float>(sampleRate))) {}

void Sound::Add(const Layer& layer, float pitch) { steps_.emplace_back(AddStep{layer, pitch}); }

void Sound::Mix(const Sound& other, float at, float gain) {
  // Keeps its own copy of the other sound, so later steps added to that sound do not show up here.
  steps_.emplace_back(MixStep{std::make_shared<const Sound>(other), at, gain});
}

void Sound::SetLoudness(float lufs, float windowSeconds) { steps_.emplace_back(LoudnessStep{lufs, windowSeconds}); }

void Sound::Scale(float gain) { steps_.emplace_back(ScaleStep{gain}); }

std::vector<float> Sound::Samples() const {
  std::vector<float> samples(frames_);
  for (const Step& step : steps_) {
    if (const auto* add = std::get_if<AddStep>(&step)) {
      AddLayer(samples, sampleRate_, add->layer, add->pitch);
    } else if (const auto* mix = std::get_if<MixStep>(&step)) {
      const std::vector<float> other = mix->other->Samples();
      const auto first = static_cast<size_t>(std::max(mix->at, 0.0f) * static_cast<float>(sampleRate_));
      // Samples are added one for one without resampling, so both sounds need the same sample rate
      // to keep their pitch and length.
      for (size_t i = 0; i < other.size() && first + i < samples.size(); ++i) samples[first + i] += other[i] * mix->gain;
    } else if (const auto* loudness = std::get_if<LoudnessStep>(&step)) {
      const float now = Loudness(samples, sampleRate_, loudness->windowSeconds);
      // From -26 to a target of -20 is 6 dB, a gain of about 2. Silence is left alone, as no gain
      // could bring it to the target.
      if (now > -70.0f) ScaleAll(samples, std::pow(10.0f, (loudness->lufs - now) / 20.0f));
    } else {
      ScaleAll(samples, std::get<ScaleStep>(step).gain);
    }
  }
  return samples;
}

// Renders the whole sound on each call. A result above 1 means ToClip will flatten the peaks.
float Sound::Peak() const {
  float peak = 0.0f;
  for (float s : Samples()) peak = std::max(peak, std::abs(s));
  return peak;
}

std::shared_ptr<AudioClip> Sound::ToClip(std::string name) const {
  // The recipe is captured by value, so the clip can render after this Sound is gone, and on
  // another thread.
  return std::make_shared<AudioClip>(std::move(name), sampleRate_, frames_, [sound = *this] {
    const std::vector<float> samples = sound.Samples();
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) out[i] = ToSample(samples[i]);
    return out;
  });
}

float MomentaryLoudness(const std::vector<float>& samples, int sampleRate) {
  return WindowedLoudness(samples, sampleRate, 0.4);
}

float Loudness(const std::vector<float>& samples, int sampleRate, float windowSeconds) {
  return WindowedLoudness(samples, sampleRate, windowSeconds);
}

float MomentaryLoudness(const AudioClip& clip, float volume) {
  return WindowedLoudness(ClipSamples(clip, volume), clip.sampleRate, 0.4);
}

// The longer window weighs short sounds down further: a steady 0.3 s sound fills a tenth of it and
// reads about 10 dB below its sustained level.
float ShortTermLoudness(const AudioClip& clip, float volume) {
  return WindowedLoudness(ClipSamples(clip, volume), clip.sampleRate, 3.0);
}

}  // namespace engine::synthesis
