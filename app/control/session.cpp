/*
 * Turns one request line into one answer line. Handle reads the text strictly and passes the value
 * to Answer, which picks a handler by "cmd". The handlers take their fields through small checking
 * helpers that throw BadRequest, and Answer turns that into a refusal. Step, Tap and Drag advance
 * the game through RunFrame, while Pointer just sets the pointer for frames run later. Handlers
 * check their input before they move the pointer or run a frame, so a refusal costs no frame.
 */
#include "control/session.hpp"

#include <cmath>
#include <stdexcept>
#include <string_view>

#include "control/command_line_values.hpp"
#include "control/strict_json.hpp"
#include "control/targets.hpp"
#include "engine/camera.hpp"
#include "engine/pointer.hpp"
#include "engine/ui.hpp"

namespace control {

namespace {

using nlohmann::json;

// A refused request: its one-sentence reason, kept whole (what() would end it
// at a NUL that a request put in a name).
struct BadRequest {
  explicit BadRequest(std::string text) : message(std::move(text)) {}
  std::string message;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// "ok" first, then the rest in nlohmann's (sorted) order.
std::string AnswerText(const json& answer) {
  std::string text = "{\"ok\":";
  text.append(answer.value("ok", false) ? "true" : "false");
  for (auto it = answer.begin(); it != answer.end(); ++it) {
    if (it.key() == "ok") continue;
    text.push_back(',');
    // A string that is not valid UTF-8 makes dump throw by default; with the replace handler it is
    // written with U+FFFD instead. That matters because Handle calls this outside Answer's try
    // block. The indent of -1 keeps the answer on one line.
    text.append(json(it.key()).dump(-1, ' ', false, json::error_handler_t::replace));
    text.push_back(':');
    text.append(it.value().dump(-1, ' ', false, json::error_handler_t::replace));
  }
  text.push_back('}');
  return text;
}

// The names Step accepts for "until". An event added under a name not listed here cannot be waited
// for: the request is refused before a frame runs.
constexpr std::string_view kEventNames[] = {
    "wave_start", "wave_end", "player_die", "gear_speed_up", "coin_update", "scene_loaded",
    "enemy_spawned", "enemy_killed", "throw", "hit", "instant_kill", "poison", "gear_turned",
    "fill", "merge", "gear_bought", "store_taken", "card_taken", "panel", "sound", "saved",
    "tutorial_step", "level_won", "level_lost",
};

bool IsEventName(const std::string& name) {
  for (std::string_view n : kEventNames)
    if (n == name) return true;
  return false;
}

// The returned reference points into the request, so it is valid while the request lives. A field
// that is present but null counts as found and is left to the caller's type check.
const json& Field(const json& request, const char* name) {
  const auto it = request.find(name);
  if (it == request.end()) throw BadRequest(std::string("request has no \"") + name + "\" field");
  return *it;
}

int64_t WholeNumber(const json& request, const char* name, int64_t low, int64_t high) {
  const json& value = Field(request, name);
  // A literal such as 5.0 or 1e3 is stored as a floating-point number and refused, though its
  // value is whole. So is an integer too big for 64 bits.
  if (!value.is_number_integer())
    throw BadRequest(std::string("\"") + name + "\" must be a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high));
  // Unsigned values past the signed range are out of range too.
  if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(high))
    throw BadRequest(std::string("\"") + name + "\" must be from " + std::to_string(low) + " to " +
                     std::to_string(high));
  // Without the unsigned check above, 18446744073709551615 would turn into -1 here. That check
  // casts `high`, so `high` must not be negative.
  const int64_t n = value.get<int64_t>();
  if (n < low || n > high)
    throw BadRequest(std::string("\"") + name + "\" must be from " + std::to_string(low) + " to " +
                     std::to_string(high));
  return n;
}

const std::string& Text(const json& request, const char* name) {
  const json& value = Field(request, name);
  if (!value.is_string()) throw BadRequest(std::string("\"") + name + "\" must be a string");
  return value.get_ref<const std::string&>();
}

double Coordinate(const json& request, const char* name, double high) {
  const json& value = Field(request, name);
  if (!value.is_number()) throw BadRequest(std::string("\"") + name + "\" must be a number");
  const double v = value.get<double>();
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  // Both ends are allowed: with a width of 540, x may be 540.
  if (!(v >= 0.0 && v <= high))
    throw BadRequest(std::string("\"") + name + "\" must be from 0 to " + std::to_string(static_cast<int>(high)));
  return v;
}

}  // namespace

Session::Session(engine::Engine& engine, const SessionOptions& options)
    : engine_(engine), options_(options), observer_(engine) {}

std::string Session::TooLongAnswer() {
  return AnswerText(json{{"ok", false}, {"error", "request line is longer than 1 MiB"}});
}

std::string Session::Handle(const std::string& line) {
  // The reader would skip a byte-order mark; a request line never has one.
  if (std::string_view(line).starts_with(kByteOrderMark))
    return AnswerText(json{{"ok", false}, {"error", "request starts with a byte-order mark"}});
  std::string why;
  // The text `null` does parse, to an optional that holds a null value; Answer then refuses it for
  // not being an object. `why` matters only when the optional is empty.
  const std::optional<json> parsed = ParseStrictJson(line, why);
  if (!parsed)
    return AnswerText(json{{"ok", false},
                           {"error", why == "not JSON" ? "request is not JSON" : "request is not JSON that can be read: " + why}});
  return AnswerText(Answer(*parsed));
}

json Session::Answer(const json& request) {
  json answer;
  try {
    if (!request.is_object()) throw BadRequest("request is not a JSON object");
    const auto cmd = request.find("cmd");
    if (cmd == request.end()) throw BadRequest("request has no \"cmd\" field");
    if (!cmd->is_string()) throw BadRequest("\"cmd\" must be a string");
    const std::string& name = cmd->get_ref<const std::string&>();
    if (name == "step") {
      answer = Step(request);
    } else if (name == "state") {
      answer = State();
    } else if (name == "events") {
      answer = Events();
    } else if (name == "tap") {
      answer = Tap(request);
    } else if (name == "drag") {
      answer = Drag(request);
    } else if (name == "pointer") {
      answer = Pointer(request);
    } else if (name == "screenshot") {
      answer = Screenshot(request);
    } else if (name == "quit") {
      quit_ = true;
      answer = json::object();
    } else {
      throw BadRequest("unknown cmd \"" + name + "\"");
    }
    // Set after the handler has returned, so a handler that throws never reaches it; the catch
    // blocks then replace the answer whole.
    answer["ok"] = true;
  } catch (const BadRequest& bad) {
    answer = json{{"ok", false}, {"error", bad.message}};
  } catch (const json::exception& bad) {
    answer = json{{"ok", false}, {"error", std::string("request could not be read: ") + bad.what()}};
  }
  return answer;
}

// The order matters: the observer looks at the finished frame before the hook runs, and Step asks
// about events right afterwards, so they must have been noted by then. The frame's length is the
// fixed delta, not measured time.
void Session::RunFrame() {
  engine_.Step(options_.fixedDelta);
  observer_.AfterFrame();
  if (options_.afterFrame) options_.afterFrame();
}

void Session::SetPointer(const engine::Vector2& position, bool held) { engine::Pointer::Of(engine_).SetState(position, held); }

json Session::Step(const json& request) {
  const int64_t frames = WholeNumber(request, "frames", 1, kMaxStepFrames);
  std::string until;
  if (request.contains("until")) {
    until = Text(request, "until");
    if (!IsEventName(until)) throw BadRequest("\"until\" names no event: \"" + until + "\"");
  }
  bool stopped = false;
  for (int64_t i = 0; i < frames && !stopped; ++i) {
    RunFrame();
    // Frame() is read after the frame has run, so the question is about events from that frame on,
    // not ones noted in earlier requests. With 60 frames allowed and the event noticed in the
    // third, the loop ends after three.
    stopped = !until.empty() && observer_.Events().HappenedSince(until, Frame());
  }
  return {{"frame", Frame()}, {"time", engine_.time().Time()}, {"stopped", stopped ? "until" : "frames"}};
}

json Session::State() { return {{"state", observer_.Snapshot()}}; }

json Session::Events() {
  json list = json::array();
  for (GameEvent& e : observer_.Events().Take()) {
    json item = {{"frame", e.frame}, {"name", e.name}};
    // The event's own fields are laid beside frame and name, as in
    // {"frame":120,"name":"tutorial_step","finished":false,"step":2}. A field called "frame" or
    // "name" would overwrite the one set above.
    for (auto it = e.fields.begin(); it != e.fields.end(); ++it) item[it.key()] = it.value();
    list.push_back(std::move(item));
  }
  return {{"events", std::move(list)}};
}

json Session::Tap(const json& request) {
  const std::string& target = Text(request, "target");
  // Separates a name that does not exist from one that is known but cannot be tapped now, which is
  // refused below with the resolver's reason.
  if (!IsTapTarget(target)) throw BadRequest("unknown target \"" + target + "\"");
  std::string error;
  const std::optional<engine::Vector2> point = TapTargetScreenPoint(engine_, target, error);
  if (!point) throw BadRequest(error);
  // Press and release each need a frame of their own. Without a frame between them, the release
  // would overwrite the press before the game had run.
  SetPointer(*point, true);
  RunFrame();
  SetPointer(*point, false);
  RunFrame();
  return {{"frame", Frame()}};
}

json Session::Drag(const json& request) {
  const std::string& fromText = Text(request, "from");
  const std::string& toText = Text(request, "to");
  const int frames = request.contains("frames")
                         ? static_cast<int>(WholeNumber(request, "frames", kMinDragFrames, kMaxDragFrames))
                         : kDefaultDragFrames;
  const std::optional<Place> from = ParsePlace(fromText);
  if (!from) throw BadRequest("\"from\" is not a place: \"" + fromText + "\"");
  const std::optional<Place> to = ParsePlace(toText);
  if (!to) throw BadRequest("\"to\" is not a place: \"" + toText + "\"");
  std::string error;
  const std::optional<engine::Vector2> start = PlaceScreenPoint(engine_, *from, true, error);
  if (!start) throw BadRequest(error);
  // As with taps: a press there would land on the interface (a panel over the board).
  auto& ui = engine_.Service<engine::UISystem>();
  const engine::Screen& screen = engine::Screen::Of(engine_);
  ui.Layout(screen.Width(), screen.Height());
  if (ui.HitTest(*start)) throw BadRequest("place '" + fromText + "' is covered by another element");
  const std::optional<engine::Vector2> end = DropScreenPoint(engine_, *from, *to, error);
  if (!end) throw BadRequest(error);
  // Pressed on the first frame, moved on evenly, released at the target on the last.
  for (int i = 0; i < frames - 1; ++i) {
    // The pressed frames run from t = 0 to t = 1, so the pointer already stands on the target
    // before it is released there. With 12 frames, i goes from 0 to 10 and t is i / 10, then the
    // twelfth frame releases. With 2 frames there is one pressed frame, at the start point, and
    // the test avoids dividing 0 by 0.
    const float t = frames > 2 ? static_cast<float>(i) / static_cast<float>(frames - 2) : 0.0f;
    SetPointer(*start + (*end - *start) * t, true);
    RunFrame();
  }
  SetPointer(*end, false);
  RunFrame();
  return {{"frame", Frame()}};
}

json Session::Pointer(const json& request) {
  const double x = Coordinate(request, "x", options_.width);
  const double y = Coordinate(request, "y", options_.height);
  const json& down = Field(request, "down");
  if (!down.is_boolean()) throw BadRequest("\"down\" must be true or false");
  // The request speaks of the window, as a finger would; the game's area may
  // stand between bars in it.
  const engine::Vector2 window{static_cast<float>(x), static_cast<float>(y)};
  SetPointer(engine::Screen::Of(engine_).WindowToScreenPoint(window), down.get<bool>());
  // No frame runs here: the new pointer state waits for the next request that steps the game.
  return json::object();
}

json Session::Screenshot(const json& request) {
  const std::string& file = Text(request, "file");
  // Refused before anything is drawn: a name not ending in .png, a file that cannot be written.
  std::string error;
  if (!command_line::CheckScreenshotFile(file, error)) throw BadRequest("\"file\" " + error);
  const bool drawn = options_.drawScreenshot ? options_.drawScreenshot(file)
                                             : DrawOffscreenScreenshot(engine_, options_.width, options_.height, file);
  if (!drawn) throw BadRequest("cannot draw the frame into \"" + file + "\"");
  return {{"file", file}};
}

}  // namespace control
