#pragma once
// Sound: clips of 16-bit mono samples the game makes itself, and audio
// sources that play them. A source keeps its own play position in real time,
// so headless runs know what is playing; a back end with a mixer makes it heard.
// A clip may be made only when something asks for its samples: its length is
// known at once, so a run where nothing is heard never makes a sample.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace engine {

class AudioClip {
 public:
  using Render = std::function<std::vector<int16_t>()>;

  AudioClip(std::string name, int sampleRate, std::vector<int16_t> samples);
  // A clip of `frames` samples that `render` makes on the first call of
  // Samples(), on whichever thread asks first (others asking meanwhile wait).
  AudioClip(std::string name, int sampleRate, size_t frames, Render render);
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  std::string name;
  int sampleRate = 44100;

  // The mono samples, made now if they were not yet.
  const std::vector<int16_t>& Samples() const;
  // True once the samples are made: a mixer can ask without waiting for them.
  bool Ready() const { return ready_.load(std::memory_order_acquire); }
  size_t FrameCount() const { return frames_; }
  double Length() const { return static_cast<double>(frames_) / sampleRate; }
  // Clips whose samples were made after being put off, in this process (tests
  // tell from it that a run where nothing is heard made none).
  static uint64_t RenderedCount();

  enum class Wave { Sine, Square, Triangle, Noise };
  // A tone gliding from `startHz` to `endHz`, with a short attack and a decay to silence.
  static std::shared_ptr<AudioClip> Tone(std::string name, Wave wave, float startHz, float endHz,
                                         float seconds, float volume = 0.5f);
  // Notes one after another (Hz, 0 for a rest), each `noteSeconds` long.
  static std::shared_ptr<AudioClip> Melody(std::string name, const std::vector<float>& notes,
                                           float noteSeconds, float volume = 0.3f);
  // The clip as the bytes of a 16-bit mono WAV file.
  std::vector<uint8_t> WavBytes() const;
  bool SaveWav(const std::string& path) const;

 private:
  size_t frames_ = 0;
  mutable Render render_;
  mutable std::vector<int16_t> samples_;
  mutable std::once_flag made_;
  mutable std::atomic<bool> ready_{false};
};

class AudioSource : public Component {
 public:
  AudioSource() = default;
  explicit AudioSource(std::shared_ptr<AudioClip> clip) : clip(std::move(clip)) {}

  std::shared_ptr<AudioClip> clip;
  // Takes of the sound at slightly different pitches: each play picks one as the
  // clip, so a sound heard many times in a row never repeats itself exactly.
  std::vector<std::shared_ptr<AudioClip>> takes;
  bool loop = false;
  float volume = 1.0f;

  // Plays the clip from its start (restarting it if it is playing).
  void Play();
  void Stop();
  bool IsPlaying() const { return playing_; }
  double PlayPosition() const { return position_; }
  // How many times Play has been called: lets a mixer notice a restart.
  uint64_t PlayCount() const { return plays_; }

  void OnFrame() override;
  void OnDisabled() override { Stop(); }

 private:
  bool playing_ = false;
  double position_ = 0.0;
  uint64_t plays_ = 0;
  // The source's own generator for picking takes: the game's random draws stay untouched.
  uint32_t takeDraw_ = 0x2545f491u;
  size_t lastTake_ = 0;
};

}  // namespace engine
