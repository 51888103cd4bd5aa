/*
 * Holds sounds as mono 16-bit samples, makes simple tones and melodies, writes WAV data and tracks
 * the playback position of sources. A clip either gets its samples at construction or gets a
 * render function that runs on the first call to Samples. AudioSource picks a clip in Play and
 * advances its position in OnFrame; it mixes no sound itself.
 */
#include "engine/audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/engine.hpp"

namespace engine {

namespace {
// Phase counts cycles, not radians, so its fractional part is the place in the wave. The noise
// state belongs to the caller and carries over from sample to sample.
float Oscillator(AudioClip::Wave wave, double phase, uint32_t& noise) {
  const double frac = phase - std::floor(phase);
  switch (wave) {
    case AudioClip::Wave::Sine: return static_cast<float>(std::sin(2.0 * M_PI * frac));
    case AudioClip::Wave::Square: return frac < 0.5 ? 0.6f : -0.6f;
    case AudioClip::Wave::Triangle: return static_cast<float>(4.0 * std::abs(frac - 0.5) - 1.0);
    case AudioClip::Wave::Noise:
      noise = noise * 1664525u + 1013904223u;  // a fixed generator: the same clip every run
      return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.0f;
  }
  return 0.0f;
}

int16_t ToSample(float v) {
  // Clamping first keeps loud input from overflowing 16 bits; it flattens at the limits instead of
  // wrapping round.
  return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

std::atomic<uint64_t> g_rendered{0};
constexpr int kToneRate = 44100;
}  // namespace

// Members are initialised in the order of their declaration, so frames_ must be declared before
// samples_, or it would read the size of a vector already moved from.
AudioClip::AudioClip(std::string name, int sampleRate, std::vector<int16_t> samples)
    : name(std::move(name)), sampleRate(sampleRate), frames_(samples.size()), samples_(std::move(samples)) {
  ready_.store(true, std::memory_order_release);
}

AudioClip::AudioClip(std::string name, int sampleRate, size_t frames, Render render)
    : name(std::move(name)), sampleRate(sampleRate), frames_(frames), render_(std::move(render)) {}

const std::vector<int16_t>& AudioClip::Samples() const {
  if (Ready()) return samples_;
  // Callers on several threads may arrive together: one renders and the others wait. If the render
  // function throws, the next call tries again.
  std::call_once(made_, [this] {
    samples_ = render_();
    samples_.resize(frames_);  // the length told at the start holds, whatever the maker gave
    render_ = nullptr;         // what it held (a whole sound in floating point) goes now
    g_rendered.fetch_add(1, std::memory_order_relaxed);
    // Stored last and with release order, so a thread that sees the flag through an acquiring load
    // also sees the finished samples.
    ready_.store(true, std::memory_order_release);
  });
  return samples_;
}

uint64_t AudioClip::RenderedCount() { return g_rendered.load(std::memory_order_relaxed); }

std::shared_ptr<AudioClip> AudioClip::Tone(std::string name, Wave wave, float startHz, float endHz,
                                           float seconds, float volume) {
  // Zero or negative seconds give an empty clip, and the loop that divides by n does not run.
  const size_t n = static_cast<size_t>(std::max(seconds, 0.0f) * static_cast<float>(kToneRate));
  std::vector<int16_t> samples(n);
  double phase = 0.0;
  uint32_t noise = 12345u;
  const double attack = 0.005 * kToneRate;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    const double hz = startHz + (endHz - startHz) * t;
    // Summing the phase step by step keeps the wave continuous while the pitch glides; computing
    // it from time and the current pitch would bend the glide.
    phase += hz / kToneRate;
    // Rises over 5 ms to avoid a click, then falls with the square of the time left: halfway
    // through, a quarter of the volume remains.
    const double envelope = std::min(1.0, static_cast<double>(i) / attack) * (1.0 - t) * (1.0 - t);
    samples[i] = ToSample(static_cast<float>(Oscillator(wave, phase, noise) * envelope * volume));
  }
  return std::make_shared<AudioClip>(std::move(name), kToneRate, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::Melody(std::string name, const std::vector<float>& notes,
                                             float noteSeconds, float volume) {
  const size_t perNote = static_cast<size_t>(noteSeconds * static_cast<float>(kToneRate));
  std::vector<int16_t> samples;
  samples.reserve(perNote * notes.size());
  uint32_t noise = 1u;
  for (float hz : notes) {
    double phase = 0.0;
    for (size_t i = 0; i < perNote; ++i) {
      const double t = static_cast<double>(i) / static_cast<double>(perNote);
      phase += hz / kToneRate;
      // A note of 0 Hz or less is a rest: it takes its full time in silence. Sounding notes start
      // and end near zero, so restarting the phase for each one makes no click.
      const double envelope = hz > 0 ? std::min(1.0, t * 40.0) * (1.0 - t) : 0.0;
      samples.push_back(ToSample(static_cast<float>(Oscillator(Wave::Triangle, phase, noise) * envelope * volume)));
    }
  }
  return std::make_shared<AudioClip>(std::move(name), kToneRate, std::move(samples));
}

std::vector<uint8_t> AudioClip::WavBytes() const {
  const std::vector<int16_t>& samples = Samples();
  std::vector<uint8_t> out;
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  out.reserve(44 + dataBytes);
  auto text = [&](const char* s) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(s[i]));
  };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  text("RIFF");
  // The size that follows the first eight bytes. For 100 samples, dataBytes is 200, this field is
  // 236 and the whole output is 244 bytes.
  u32(36 + dataBytes);
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<uint32_t>(sampleRate));
  u32(static_cast<uint32_t>(sampleRate * 2));
  u16(2);
  u16(16);
  text("data");
  u32(dataBytes);
  for (int16_t sample : samples) u16(static_cast<uint16_t>(sample));
  return out;
}

bool AudioClip::SaveWav(const std::string& path) const {
  const auto bytes = WavBytes();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; buffered data may also
  // fail only at this point.
  return std::fclose(f) == 0 && written;
}

void AudioSource::Play() {
  if (takes.size() > 1) {
    // Any take but the one just heard.
    takeDraw_ = takeDraw_ * 1664525u + 1013904223u;
    // Steps 1 to size - 1 places on from the last take, so it cannot land on it again. With three
    // takes and the last at 1, the step is 1 or 2 and gives 2 or 0. The high bits are used because
    // the low bits of such a generator repeat quickly.
    const size_t next = (lastTake_ + 1 + (takeDraw_ >> 16) % (takes.size() - 1)) % takes.size();
    lastTake_ = next;
    clip = takes[next];
  } else if (takes.size() == 1) {
    clip = takes[0];
  }
  if (!clip) return;
  playing_ = true;
  position_ = 0.0;
  ++plays_;
}

void AudioSource::Stop() {
  playing_ = false;
  position_ = 0.0;
}

void AudioSource::OnFrame() {
  if (!playing_ || !clip) return;
  // Sound runs in real time: a paused game (time scale 0) still finishes its clicks.
  position_ += engine().time().UnscaledDeltaTime();
  const double length = clip->Length();
  if (position_ < length) return;
  // Keeps the overshoot, so loops do not drift: 2.03 s into a 2 s clip becomes 0.03 s. An empty
  // looping clip stops, which avoids a remainder by zero.
  if (loop && length > 0.0) position_ = std::fmod(position_, length);
  else Stop();
}

}  // namespace engine
