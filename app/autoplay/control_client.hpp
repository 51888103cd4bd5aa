#pragma once
// The autoplayer's side of the control interface: it sends request lines to a
// control session and reads the answers, exactly as a process on the other end of
// `gearsiege control` would, and can record what it sends in the recording format
// that `gearsiege control --replay` plays back.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include <stdexcept>

#include "control/recording.hpp"
#include "control/session.hpp"

namespace autoplay {

// A recording that could not be written (a full disk): the run must stop.
class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ControlClient {
 public:
  explicit ControlClient(control::Session& session) : session_(session) {}
  virtual ~ControlClient() = default;

  // Records every request from now on; `start` is the recording's first line.
  // A later write that fails throws RecordingError.
  bool Record(const std::string& path, const control::RecordingStart& start);
  const std::string& RecordingErrorText() const { return recording_.Error(); }
  // Closes the recording; throws RecordingError when its end cannot be written.
  void FinishRecording();

  // Sends one request and returns the whole answer ({"ok":...}).
  virtual nlohmann::json Ask(const nlohmann::json& request);
  // Sends one request that must succeed; throws std::runtime_error with the
  // answer's error otherwise.
  nlohmann::json Require(const nlohmann::json& request);

  nlohmann::json State() { return Require({{"cmd", "state"}})["state"]; }
  void Step(int frames) { Require({{"cmd", "step"}, {"frames", frames}}); }
  // Steps until the end of the frame in which `event` happens, at most `frames` frames.
  void StepUntil(const std::string& event, int frames) {
    Require({{"cmd", "step"}, {"frames", frames}, {"until", event}});
  }
  // True when the control was there to tap.
  bool Tap(const std::string& target) { return Ask({{"cmd", "tap"}, {"target", target}})["ok"].get<bool>(); }
  // True when the drag was accepted (the gear was picked up and let go at `to`);
  // `frames` above 0 sets how long the drag takes.
  bool Drag(const std::string& from, const std::string& to, int frames = 0) {
    nlohmann::json request = {{"cmd", "drag"}, {"from", from}, {"to", to}};
    if (frames > 0) request["frames"] = frames;
    return Ask(request)["ok"].get<bool>();
  }
  // Forgets what happened since the last call, unread.
  void DropEvents();

  uint64_t Frame() const { return session_.Frame(); }
  uint64_t RequestCount() const { return requests_; }

 protected:
  control::Session& GetSession() { return session_; }

 private:
  std::string Send(const std::string& line);

  control::Session& session_;
  control::RecordingWriter recording_;
  uint64_t requests_ = 0;
};

}  // namespace autoplay
