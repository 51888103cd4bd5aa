#include "autoplay/control_client.hpp"

#include <stdexcept>

namespace autoplay {

bool ControlClient::Record(const std::string& path, const control::RecordingStart& start) {
  if (!recording_.Open(path)) return false;
  recording_.WriteStart(start);
  return true;
}

nlohmann::json ControlClient::Ask(const nlohmann::json& request) {
  const std::string line = request.dump();
  if (recording_.IsOpen()) recording_.WriteRequest(session_.Frame(), line);
  ++requests_;
  return nlohmann::json::parse(session_.Handle(line));
}

void ControlClient::DropEvents() {
  const std::string line = R"({"cmd":"events"})";
  if (recording_.IsOpen()) recording_.WriteRequest(session_.Frame(), line);
  ++requests_;
  session_.Handle(line);
}

nlohmann::json ControlClient::Require(const nlohmann::json& request) {
  nlohmann::json answer = Ask(request);
  if (!answer["ok"].get<bool>())
    throw std::runtime_error("control refused " + request.dump() + ": " + answer["error"].get<std::string>());
  return answer;
}

}  // namespace autoplay
