#include "autoplay/control_client.hpp"

#include <stdexcept>

namespace autoplay {

bool ControlClient::Record(const std::string& path, const control::RecordingStart& start) {
  return recording_.Open(path) && recording_.WriteStart(start);
}

std::string ControlClient::Send(const std::string& line) {
  const uint64_t frame = session_.Frame();
  std::string answer = session_.Handle(line);
  ++requests_;
  // A recording with a hole in it replays wrong: a failed write ends the run.
  if (recording_.IsOpen() && !recording_.WriteRequest(frame, line, answer))
    throw RecordingError("the recording cannot be written (" + recording_.Error() + ")");
  return answer;
}

nlohmann::json ControlClient::Ask(const nlohmann::json& request) {
  // A recording keeps the lines as sent and answered; otherwise the session's
  // answer is taken as it is, not written out as text to be read back.
  if (recording_.IsOpen()) return nlohmann::json::parse(Send(request.dump()));
  ++requests_;
  return session_.Answer(request);
}

void ControlClient::DropEvents() {
  if (recording_.IsOpen()) Send(R"({"cmd":"events"})");
  else Ask({{"cmd", "events"}});
}

void ControlClient::FinishRecording() {
  if (recording_.IsOpen() && !recording_.Close())
    throw RecordingError("the recording cannot be written (" + recording_.Error() + ")");
}

nlohmann::json ControlClient::Require(const nlohmann::json& request) {
  nlohmann::json answer = Ask(request);
  if (!answer["ok"].get<bool>())
    throw std::runtime_error("control refused " + request.dump() + ": " + answer["error"].get<std::string>());
  return answer;
}

}  // namespace autoplay
