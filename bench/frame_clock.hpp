#pragma once
// Per-frame timing for the single-threaded frame benchmarks. The thread is held
// to the core it starts on, so a frame is never split across a migration, and
// each frame is timed twice: on the wall clock, and in the thread's own CPU
// time, which leaves out the time the thread waited for a core on a shared
// machine (the wall figure counts it).

#include <sched.h>
#include <time.h>

#include <chrono>

namespace bench {

// Pins the calling thread to the core it is running on; returns that core, or
// -1 when the system would not say or refused.
inline int PinToCurrentCore() {
  const int core = sched_getcpu();
  if (core < 0) return -1;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  return sched_setaffinity(0, sizeof(set), &set) == 0 ? core : -1;
}

inline double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Times one frame: Start() before it, Stop() after; wall and CPU milliseconds.
class FrameClock {
 public:
  void Start() {
    wallStart_ = std::chrono::steady_clock::now();
    cpuStart_ = ThreadCpuMs();
  }
  void Stop() {
    cpuMs_ = ThreadCpuMs() - cpuStart_;
    wallMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart_).count();
  }
  double WallMs() const { return wallMs_; }
  double CpuMs() const { return cpuMs_; }

 private:
  std::chrono::steady_clock::time_point wallStart_{};
  double cpuStart_ = 0;
  double wallMs_ = 0;
  double cpuMs_ = 0;
};

}  // namespace bench
