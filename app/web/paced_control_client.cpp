/*
 * Turns step, tap and drag requests into a queue of single frames; other requests go straight to
 * the base class. Ask works out targets and places against the engine as it stands, so a refused
 * request queues nothing. RunFrame later plays one entry, sending its pointer before its step.
 * Entries of one request share a group number, so an early stop drops the rest of that request
 * alone.
 */
#include "paced_control_client.hpp"

#include <algorithm>

#include "control/session.hpp"
#include "control/targets.hpp"

namespace web {

using nlohmann::json;

namespace {
json Refused(const std::string& error) { return {{"ok", false}, {"error", error}}; }
}  // namespace

void PacedControlClient::QueuePointerFrames(const engine::Vector2& from, const engine::Vector2& to, int frames) {
  ++group_;
  // As the session's drag: pressed on the first frame, moved on evenly, let go on the last.
  for (int i = 0; i < frames - 1; ++i) {
    // The last frame is the release, so the held ones span frames - 2: with 5 frames, t runs 0,
    // 1/3, 2/3, 1. With 2 frames the only held one stays at the start, and the test avoids a
    // division by zero.
    const float t = frames > 2 ? static_cast<float>(i) / static_cast<float>(frames - 2) : 0.0f;
    frames_.push_back({from + (to - from) * t, true, {}, group_});
  }
  frames_.push_back({to, false, {}, group_});
}

json PacedControlClient::Ask(const json& request) {
  const std::string cmd = request.value("cmd", "");
  if (cmd == "step") {
    ++group_;
    const int frames = request.value("frames", 1);
    const std::string until = request.value("until", "");
    for (int i = 0; i < frames; ++i) frames_.push_back({std::nullopt, false, until, group_});
    return {{"ok", true}};
  }
  std::string error;
  if (cmd == "tap") {
    const std::string target = request.value("target", "");
    const auto point = control::IsTapTarget(target) ? control::TapTargetScreenPoint(engine_, target, error)
                                                    : std::nullopt;
    if (!point) return Refused(error.empty() ? "unknown target" : error);
    QueuePointerFrames(*point, *point, 2);
    return {{"ok", true}};
  }
  if (cmd == "drag") {
    const auto from = control::ParsePlace(request.value("from", ""));
    const auto to = control::ParsePlace(request.value("to", ""));
    if (!from || !to) return Refused("not a place");
    const auto start = control::PlaceScreenPoint(engine_, *from, true, error);
    // Skipped when the start fails, so error keeps the reason for the start.
    const auto end = start ? control::DropScreenPoint(engine_, *from, *to, error) : std::nullopt;
    if (!start || !end) return Refused(error);
    const int frames = std::clamp(request.value("frames", control::Session::kDefaultDragFrames),
                                  control::Session::kMinDragFrames, control::Session::kMaxDragFrames);
    QueuePointerFrames(*start, *end, frames);
    return {{"ok", true}};
  }
  // state, events: answered by the session as they are now.
  return ControlClient::Ask(request);
}

void PacedControlClient::RunFrame() {
  if (frames_.empty()) return;
  // A copy, because pop_front destroys the entry that is still read below.
  const QueuedFrame frame = frames_.front();
  frames_.pop_front();
  control::Session& session = GetSession();
  if (frame.pointer)
    session.Handle(json{{"cmd", "pointer"}, {"x", frame.pointer->x}, {"y", frame.pointer->y}, {"down", frame.held}}.dump());
  json step = {{"cmd", "step"}, {"frames", 1}};
  if (!frame.until.empty()) step["until"] = frame.until;
  const json answer = json::parse(session.Handle(step.dump()));
  // Entries of one request are queued together, so the loop ends at the first entry of a later
  // one.
  if (answer.value("stopped", "") == "until")
    while (!frames_.empty() && frames_.front().group == frame.group) frames_.pop_front();
}

}  // namespace web
