// The game in the browser: the loading scene, then the level, on the page's
// canvas, one engine frame per display frame. The page (index.html) calls in
// through the functions exported here:
//
//   gearsiege_control(line)  one request line of the control interface, its answer line
//   gearsiege_locate(name)   where a tap target or board place is on the page (tests)
//   gearsiege_encrypt(text), gearsiege_decrypt(text)  the saved-value cipher (tests, curious players)
//   gearsiege_frame_times()  the milliseconds each display frame's work took (step and draw),
//                            since the last call (make bench-web)
//
// The page's address chooses how frames run: plain, the player plays on the
// clock; "#autoplay", the autoplayer plays at real speed as a demo; "#control",
// time moves only by control requests (a fixed 1/60 s frame), as in
// `gearsiege control`, so a test can hold a frame still and compare it.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Concretes/UIManager.hpp"
#include "Quenvale/Concretes/Helpers/EncryptHelper.hpp"
#include "autoplay/player_bot.hpp"
#include "control/session.hpp"
#include "control/targets.hpp"
#include "engine/browser_preference_storage.hpp"
#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "engine/web_backend.hpp"
#include "game_scenes.hpp"
#include "paced_control_client.hpp"

namespace {

using nlohmann::json;

enum class Mode { Play, Autoplay, Control };

// A stall (a hidden tab, a slow frame) is not a leap: at most this much game time per frame.
constexpr double kMaxFrameSeconds = 0.1;
constexpr double kFixedDelta = 1.0 / 60.0;
// The demo catches up at most this many frames per display frame.
constexpr int kMaxDemoFramesPerDisplayFrame = 4;

// Log lines go to the browser's console, errors as errors (the browser test fails on them).
class ConsoleLogSink : public engine::LogSink {
 public:
  void Write(const engine::LogLine& line) override {
    if (line.level == engine::LogLevel::Error) {
      EM_ASM({ console.error(UTF8ToString($0)); }, line.text.c_str());
    } else if (line.level == engine::LogLevel::Warning) {
      EM_ASM({ console.warn(UTF8ToString($0)); }, line.text.c_str());
    } else {
      EM_ASM({ console.log(UTF8ToString($0)); }, line.text.c_str());
    }
  }
};

// Esc and the page's back work the pause button: pause, or resume when paused.
void TogglePause() {
  UIManager* ui = UIManager::Instance();
  if (!ui) return;
  if (ui->PausePanelActive()) {
    ui->ResumeGame();
  } else {
    ui->PauseGame();
  }
}

class WebGame {
 public:
  explicit WebGame(Mode mode) : mode_(mode), engine_(1) {
    engine::Log::SetDefaultSinkEnabled(false);  // the console sink stands in for standard error
    engine::Log::AddSink(std::make_shared<ConsoleLogSink>());
    auto store = std::make_unique<engine::PreferenceStore>();
    storage_.LoadInto(*store);
    store_ = store.get();
    engine_.SetPreferences(std::move(store));
    backend_ = engine::MakeWebBackend("#canvas");
    engine::BackendOptions options;
    if (!backend_->Start(engine_, options)) {
      started_ = false;
      return;
    }
    engine_.SetBuildList(content::GameBuildList());
    engine_.LoadSceneImmediately(content::kLoadingSceneIndex);
    control::SessionOptions sessionOptions;
    sessionOptions.width = backend_->ScreenWidth();
    sessionOptions.height = backend_->ScreenHeight();
    sessionOptions.fixedDelta = kFixedDelta;
    sessionOptions.afterFrame = [this] { storage_.Save(*store_); };
    sessionOptions.drawScreenshot = [this](const std::string& file) { return backend_->SaveScreenshot(file); };
    session_ = std::make_unique<control::Session>(engine_, sessionOptions);
    if (mode_ == Mode::Autoplay) {
      client_ = std::make_unique<web::PacedControlClient>(*session_, engine_);
      bot_ = std::make_unique<autoplay::PlayerBot>(*client_, autoplay::BotOptions{});
    }
    backend_->Present();
  }

  bool Started() const { return started_; }

  void OnDisplayFrame(double milliseconds) {
    const double workStart = emscripten_get_now();
    const double seconds = milliseconds / 1000.0;
    const double delta = lastFrame_ < 0 ? kFixedDelta : std::min(seconds - lastFrame_, kMaxFrameSeconds);
    lastFrame_ = seconds;
    if (mode_ == Mode::Play) {
      backend_->PollEvents();
      if (backend_->TakeEscapePressed()) TogglePause();
      engine_.Step(std::max(delta, 0.0));
      session_->GetObserver().AfterFrame();
      storage_.Save(*store_);
    } else if (mode_ == Mode::Autoplay) {
      RunDemo(delta);
    }
    backend_->Present();
    if (frameTimes_.size() < kMaxFrameTimes) frameTimes_.push_back(emscripten_get_now() - workStart);
  }

  std::string TakeFrameTimes() {
    const std::string text = json(frameTimes_).dump();
    frameTimes_.clear();
    return text;
  }

  // A shown tab starts from its own time again: nothing of the hidden time is run.
  void OnShown() { lastFrame_ = -1; }

  std::string Control(const std::string& line) {
    const std::string answer = session_->Handle(line);
    storage_.Save(*store_);
    return answer;
  }

  std::string Locate(const std::string& name) {
    std::string error;
    std::optional<engine::Vector2> point;
    if (control::IsTapTarget(name)) {
      point = control::TapTargetScreenPoint(engine_, name, error);
    } else if (const auto place = control::ParsePlace(name)) {
      point = control::PlaceScreenPoint(engine_, *place, false, error);
    } else {
      error = "\"" + name + "\" is neither a tap target nor a place";
    }
    if (!point) return json{{"ok", false}, {"error", error}}.dump();
    // The game's area may stand between bars in the canvas.
    const engine::Screen& screen = engine::Screen::Of(engine_);
    const double ratio = backend_->PixelRatio();
    return json{{"ok", true},
                {"x", point->x},
                {"y", point->y},
                {"cssX", (point->x + static_cast<float>(screen.OffsetX())) / ratio},
                {"cssY", (point->y + static_cast<float>(screen.OffsetY())) / ratio}}
        .dump();
  }

 private:
  void RunDemo(double delta) {
    // Game time follows the clock: whole fixed frames, as many as have come due.
    demoDue_ = std::min(demoDue_ + delta, kMaxDemoFramesPerDisplayFrame * kFixedDelta);
    int frames = 0;
    while (demoDue_ >= kFixedDelta && frames < kMaxDemoFramesPerDisplayFrame) {
      if (client_->Idle()) {
        bot_->Act(client_->State());
        if (++actions_ % 20 == 0) client_->DropEvents();
        if (client_->Idle()) break;  // nothing to do (should not happen: the bot always waits)
      }
      client_->RunFrame();
      demoDue_ -= kFixedDelta;
      ++frames;
    }
  }

  Mode mode_;
  engine::Engine engine_;
  engine::BrowserPreferenceStorage storage_;
  engine::PreferenceStore* store_ = nullptr;
  std::unique_ptr<engine::WebBackend> backend_;
  std::unique_ptr<control::Session> session_;
  std::unique_ptr<web::PacedControlClient> client_;
  std::unique_ptr<autoplay::PlayerBot> bot_;
  static constexpr size_t kMaxFrameTimes = 100000;
  std::vector<double> frameTimes_;
  bool started_ = true;
  double lastFrame_ = -1;
  double demoDue_ = 0;
  int actions_ = 0;
};

WebGame* game = nullptr;
std::string answer;

EM_BOOL OnAnimationFrame(double time, void*) {
  if (game) game->OnDisplayFrame(time);
  return EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (game && !e->hidden) game->OnShown();
  return EM_FALSE;
}

Mode ModeOfPage() {
  char hash[64] = {};
  EM_ASM({ stringToUTF8(location.hash, $0, 64); }, hash);
  const std::string h = hash;
  if (h == "#autoplay") return Mode::Autoplay;
  if (h == "#control") return Mode::Control;
  return Mode::Play;
}

}  // namespace

namespace control {
// The page draws its screenshots with its own renderer (SessionOptions::drawScreenshot);
// there is no second, offscreen one.
bool DrawOffscreenScreenshot(engine::Engine&, int, int, const std::string&) { return false; }
}  // namespace control

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* gearsiege_control(const char* line) {
  answer = game ? game->Control(line) : R"({"ok":false,"error":"the game has not started"})";
  return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* gearsiege_locate(const char* name) {
  answer = game ? game->Locate(name) : R"({"ok":false,"error":"the game has not started"})";
  return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* gearsiege_frame_times() {
  answer = game ? game->TakeFrameTimes() : "[]";
  return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* gearsiege_encrypt(const char* text) {
  answer = Quenvale::Helpers::EncryptHelper::SetEncrypt(text);
  return answer.c_str();
}

// The plain text, or "!" and the reason when the stored text is damaged.
EMSCRIPTEN_KEEPALIVE const char* gearsiege_decrypt(const char* text) {
  try {
    answer = Quenvale::Helpers::EncryptHelper::GetDecrypt(text);
  } catch (const std::exception& e) {
    answer = std::string("!") + e.what();
  }
  return answer.c_str();
}

}  // extern "C"

int main() {
  game = new WebGame(ModeOfPage());  // lives as long as the page
  if (!game->Started()) {
    EM_ASM({ if (Module.gearsiegeFailed) Module.gearsiegeFailed(); });
    return 1;
  }
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  emscripten_request_animation_frame_loop(OnAnimationFrame, nullptr);
  EM_ASM({ if (Module.gearsiegeStarted) Module.gearsiegeStarted(); });
  return 0;
}
