#pragma once
// Frame time: scaled and unscaled delta, elapsed time, frame count, time scale
// and target frame rate.

#include <cstdint>

namespace engine {

// Clocks add up frame deltas, which drift by a few ulps from the exact sum; a
// clock this close to a mark has reached it. Waits and tweens share this rule.
inline constexpr double kClockSlack = 1e-6;
inline bool ClockReached(double clock, double mark) { return clock + kClockSlack >= mark; }

class TimeState {
 public:
  // Scaled delta of the current frame (unscaled delta x time scale).
  float DeltaTime() const { return deltaTime_; }
  float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
  // The same deltas at full precision, as the clocks add them up.
  double DeltaSeconds() const { return deltaSeconds_; }
  double UnscaledDeltaSeconds() const { return unscaledDeltaSeconds_; }
  // Scaled seconds since the engine started.
  double Time() const { return time_; }
  double UnscaledTime() const { return unscaledTime_; }
  // Number of frames begun so far; the first frame is 1.
  uint64_t FrameCount() const { return frameCount_; }

  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }

  // Frames per second the windowed runner paces to; -1 leaves it to the platform.
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  // Starts a new frame that lasts `unscaledDelta` seconds of real time.
  void Advance(double unscaledDelta) {
    unscaledDeltaSeconds_ = unscaledDelta;
    deltaSeconds_ = unscaledDelta * timeScale_;
    unscaledDeltaTime_ = static_cast<float>(unscaledDelta);
    deltaTime_ = static_cast<float>(deltaSeconds_);
    time_ += deltaSeconds_;
    unscaledTime_ += unscaledDelta;
    ++frameCount_;
  }

 private:
  float deltaTime_ = 0.0f;
  float unscaledDeltaTime_ = 0.0f;
  double deltaSeconds_ = 0.0;
  double unscaledDeltaSeconds_ = 0.0;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  uint64_t frameCount_ = 0;
  float timeScale_ = 1.0f;
  int targetFrameRate_ = -1;
};

// The running engine's time, for code that has no engine reference at hand.
struct Time {
  static float DeltaTime();
  static float UnscaledDeltaTime();
  static double Now();
  static double UnscaledNow();
  static uint64_t FrameCount();
  static float TimeScale();
  static void SetTimeScale(float scale);
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);
};

}  // namespace engine
