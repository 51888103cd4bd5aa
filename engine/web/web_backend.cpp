#include "engine/web_backend.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/audio.hpp"
#include "engine/browser_fonts.hpp"
#include "engine/camera.hpp"
#include "engine/engine.hpp"
#include "engine/gl_renderer.hpp"
#include "engine/log.hpp"
#include "engine/pointer.hpp"
#include "engine/render_frame.hpp"
#include "engine/scene_object.hpp"
#include "engine/text.hpp"
#include "engine/ui.hpp"

namespace engine {

namespace {

// clang-format off
// Web Audio: one buffer per clip, one playing node per source. Before the first
// tap there is no audio context (browsers allow none), so nothing plays.
EM_JS(int, gearsiege_audio_ready, (), {
  const a = Module.gearsiegeAudio;
  return a && a.context && a.context.state === 'running' ? 1 : 0;
});
EM_JS(void, gearsiege_audio_play, (int voice, int clip, const short* samples, int count, int rate, int loop, double volume), {
  const a = Module.gearsiegeAudio;
  if (!a || !a.context) return;
  a.buffers = a.buffers || new Map();
  a.voices = a.voices || new Map();
  let buffer = a.buffers.get(clip);
  if (!buffer) {
    buffer = a.context.createBuffer(1, Math.max(count, 1), rate);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < count; ++i) channel[i] = HEAP16[(samples >> 1) + i] / 32768;
    a.buffers.set(clip, buffer);
  }
  const old = a.voices.get(voice);
  if (old) { try { old.source.stop(); } catch (e) {} }
  const source = a.context.createBufferSource();
  source.buffer = buffer;
  source.loop = !!loop;
  const gain = a.context.createGain();
  gain.gain.value = volume;
  source.connect(gain).connect(a.context.destination);
  source.onended = () => { if (a.voices.get(voice) && a.voices.get(voice).source === source) a.voices.delete(voice); };
  a.voices.set(voice, {source, gain});
  source.start();
});
EM_JS(void, gearsiege_audio_stop, (int voice), {
  const a = Module.gearsiegeAudio;
  const v = a && a.voices && a.voices.get(voice);
  if (!v) return;
  try { v.source.stop(); } catch (e) {}
  a.voices.delete(voice);
});
EM_JS(void, gearsiege_audio_forget_clip, (int clip), {
  const a = Module.gearsiegeAudio;
  if (a && a.buffers) a.buffers.delete(clip);
});
// clang-format on

// The page's mouse and touches as the engine's one pointer. Events arrive between
// frames; a press and its release between two frames still shows as held for one
// frame, so a quick tap is not lost. Of several fingers, the first one down is
// the pointer until it lifts.
class WebPointerInput {
 public:
  void Down(Vector2 p) {
    position_ = p;
    held_ = true;
    pressedSinceFrame_ = true;
    releaseAfterFrame_ = false;
  }
  void Move(Vector2 p) { position_ = p; }
  void Up(Vector2 p) {
    position_ = p;
    if (pressedSinceFrame_) releaseAfterFrame_ = true;
    else held_ = false;
  }
  // The state a frame sees; then what happened during it is settled.
  void TakeFrame(Vector2& position, bool& held) {
    position = position_;
    held = held_;
    pressedSinceFrame_ = false;
    if (std::exchange(releaseAfterFrame_, false)) held_ = false;
  }
  bool Held() const { return held_; }

  std::optional<int> finger;

 private:
  Vector2 position_{0, 0};
  bool held_ = false;
  bool pressedSinceFrame_ = false;
  bool releaseAfterFrame_ = false;
};

class WebBackendImpl : public WebBackend {
 public:
  explicit WebBackendImpl(std::string selector) : selector_(std::move(selector)) {}

  ~WebBackendImpl() override {
    if (engine_ && hook_) engine_->RemoveStageHook(hook_);
    for (auto& [source, state] : sources_)
      if (state.voice) gearsiege_audio_stop(state.voice);
    emscripten_html5_remove_all_event_listeners();
    if (context_ > 0) {
      emscripten_webgl_make_context_current(context_);
      gl_.reset();
      emscripten_webgl_destroy_context(context_);
    }
  }

  bool Start(Engine& engine, const BackendOptions& options) override {
    engine_ = &engine;
    audio_ = options.audio;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // The renderer keeps its own depth and samples; the canvas needs colour only.
    // It has alpha all the same: WebGL resolves samples only into a framebuffer
    // of the same format (RGBA), and every drawn pixel stays opaque.
    attributes.alpha = true;
    attributes.depth = false;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    context_ = emscripten_webgl_create_context(selector_.c_str(), &attributes);
    if (context_ <= 0) {
      Log::Error("Cannot draw: this browser offers no WebGL 2");
      return false;
    }
    emscripten_webgl_make_context_current(context_);
    gl_ = std::make_unique<GlRenderer>();
    std::string why;
    if (!gl_->Init(&why)) {
      Log::Error("Cannot draw: " + why);
      return false;
    }
    UpdateSize();
    Screen::Of(engine).SetSize(width_, height_);
    ListenToInput();
    hook_ = engine.AddStageHook(FrameStage::Render, [this] {
      // Drawing waits for Present: many frames may be stepped between two
      // animation frames (the control bridge), and only the last is shown.
      const Screen& screen = Screen::Of(*engine_);
      engine_->Service<UISystem>().Layout(screen.Width(), screen.Height());
      stepped_ = true;
      if (audio_) MixSources();
    });
    return true;
  }

  bool PollEvents() override {
    UpdateSize();
    Screen& screen = Screen::Of(*engine_);
    screen.SetSize(width_, height_);
    Vector2 position;
    bool held = false;
    input_.TakeFrame(position, held);
    Pointer::Of(*engine_).SetState(screen.WindowToScreenPoint(position), held);
    return true;
  }

  bool TakeEscapePressed() override { return std::exchange(escapePressed_, false); }

  void Present() override {
    if (!stepped_) return;
    stepped_ = false;
    emscripten_webgl_make_context_current(context_);
    gl_->RenderOnto(0, BuildFrame(), atlas_, Placement());
    // A frame the browser refused leaves the page black without a word.
    if (!checkedSize_ || width_ != checkedWidth_ || height_ != checkedHeight_) {
      checkedSize_ = true;
      checkedWidth_ = width_;
      checkedHeight_ = height_;
      const std::string error = gl_->TakeError();
      if (!error.empty()) Log::Error("WebGL refused the frame: " + error);
    }
  }

  double PixelRatio() const override { return ratio_; }

  bool SaveScreenshot(const std::string& path) override {
    // The current state drawn again, into the renderer's own frame.
    emscripten_webgl_make_context_current(context_);
    gl_->Render(BuildFrame(), atlas_, Placement());
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!gl_->ReadPixels(pixels, w, h)) {
      Log::Error("Cannot read the frame back");
      return false;
    }
    return Sprite::SavePng(path, w, h, pixels);
  }

  int ScreenWidth() const override { return width_; }
  int ScreenHeight() const override { return height_; }
  int DrawCallsLastFrame() const override { return gl_ ? gl_->DrawCallsLastFrame() : 0; }

 private:
  struct SourceState {
    Ref<AudioSource> source;
    int voice = 0;
    uint64_t plays = 0;
  };

  // The game draws at its own shape; the canvas around it gets bars.
  const RenderFrame& BuildFrame() {
    Screen& screen = Screen::Of(*engine_);
    screen.SetSize(width_, height_);
    builder_.Build(*engine_, screen.Width(), screen.Height(), frame_);
    return frame_;
  }

  WindowPlacement Placement() const {
    const Screen& screen = Screen::Of(*engine_);
    return {width_, height_, screen.OffsetX(), screen.OffsetY()};
  }

  // The canvas fills its place on the page; its pixels follow the device's up to the cap.
  void UpdateSize() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(selector_.c_str(), &cssWidth, &cssHeight);
    ratio_ = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
    const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio_)));
    const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio_)));
    if (width != width_ || height != height_) {
      emscripten_set_canvas_element_size(selector_.c_str(), width, height);
      width_ = width;
      height_ = height;
    }
    cssWidth_ = std::max(cssWidth, 1.0);
    cssHeight_ = std::max(cssHeight, 1.0);
  }

  // Event coordinates are CSS pixels from the canvas's corner.
  Vector2 ToPixels(double x, double y) const {
    return {static_cast<float>(x * width_ / cssWidth_), static_cast<float>(y * height_ / cssHeight_)};
  }

  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto* b = static_cast<WebBackendImpl*>(self);
    if (b->input_.finger) return EM_FALSE;  // a finger is the pointer
    // Relative to the canvas, also when the event is the window's (a drag leaving it).
    double left = 0, top = 0;
    b->CanvasCorner(left, top);
    const Vector2 p = b->ToPixels(e->clientX - left, e->clientY - top);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e->button == 0) {
      b->input_.Down(p);
      return EM_TRUE;
    }
    if (type == EMSCRIPTEN_EVENT_MOUSEUP && e->button == 0 && b->input_.Held()) {
      b->input_.Up(p);
      return EM_TRUE;
    }
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) b->input_.Move(p);
    return EM_FALSE;
  }

  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto* b = static_cast<WebBackendImpl*>(self);
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      const Vector2 p = b->ToPixels(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
      if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
        if (b->input_.finger) continue;
        b->input_.finger = t.identifier;
        b->input_.Down(p);
      } else if (b->input_.finger && *b->input_.finger == t.identifier) {
        if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
          b->input_.Move(p);
        } else {
          b->input_.Up(p);
          b->input_.finger.reset();
        }
      }
    }
    return EM_TRUE;  // no scrolling, no zooming, no mouse events made up from touches
  }

  static EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void* self) {
    auto* b = static_cast<WebBackendImpl*>(self);
    if (!e->repeat && (std::string_view(e->key) == "Escape" || std::string_view(e->key) == "GoBack")) {
      b->escapePressed_ = true;
      return EM_TRUE;
    }
    return EM_FALSE;
  }

  static EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* self) {
    // The release went elsewhere: a press does not stay held.
    auto* b = static_cast<WebBackendImpl*>(self);
    if (b->input_.Held()) b->input_.Up({0, 0});
    b->input_.finger.reset();
    return EM_FALSE;
  }

  void CanvasCorner(double& left, double& top) const {
    left = EM_ASM_DOUBLE({ return document.querySelector(UTF8ToString($0)).getBoundingClientRect().left; },
                         selector_.c_str());
    top = EM_ASM_DOUBLE({ return document.querySelector(UTF8ToString($0)).getBoundingClientRect().top; },
                        selector_.c_str());
  }

  void ListenToInput() {
    const char* canvas = selector_.c_str();
    emscripten_set_mousedown_callback(canvas, this, EM_TRUE, OnMouse);
    // Moves and releases anywhere on the page, so that a drag out of the canvas ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_touchstart_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnBlur);
  }

  int ClipId(const std::shared_ptr<AudioClip>& clip) {
    auto it = clips_.find(clip.get());
    if (it != clips_.end() && !it->second.first.expired()) return it->second.second;
    if (it != clips_.end()) {
      gearsiege_audio_forget_clip(it->second.second);
      clips_.erase(it);
    }
    const int id = ++lastClipId_;
    clips_[clip.get()] = {clip, id};
    return id;
  }

  void MixSources() {
    const bool ready = gearsiege_audio_ready() != 0;
    const bool justStarted = ready && !audioReady_;
    audioReady_ = ready;
    for (const auto& source : engine_->FindObjectsOfType<AudioSource>()) {
      SourceState& state = sources_[source.Get()];
      if (state.source.Get() != source) state = SourceState{source, 0, 0};
      // Sound starts with the first tap: what loops (the music) starts then.
      if (justStarted && source->loop && source->IsPlaying()) state.plays = 0;
      if (source->PlayCount() != state.plays && source->IsPlaying() && source->clip) {
        state.plays = source->PlayCount();
        if (!ready) continue;
        if (!state.voice) state.voice = ++lastVoice_;
        const AudioClip& clip = *source->clip;
        gearsiege_audio_play(state.voice, ClipId(source->clip), clip.Samples().data(),
                             static_cast<int>(clip.Samples().size()), clip.sampleRate, source->loop ? 1 : 0,
                             std::clamp(static_cast<double>(source->volume), 0.0, 1.0));
      } else if (!source->IsPlaying() && state.voice) {
        gearsiege_audio_stop(state.voice);
        state.voice = 0;
      }
    }
    for (auto it = sources_.begin(); it != sources_.end();) {
      if (!it->second.source) {
        if (it->second.voice) gearsiege_audio_stop(it->second.voice);
        it = sources_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::string selector_;
  Engine* engine_ = nullptr;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  std::unique_ptr<GlRenderer> gl_;
  BrowserFonts fonts_;
  GlyphCache glyphs_{&fonts_};
  TextureAtlas atlas_;
  RenderFrameBuilder builder_{atlas_, glyphs_};
  RenderFrame frame_;
  WebPointerInput input_;
  int hook_ = 0;
  int width_ = 0, height_ = 0;
  double cssWidth_ = 1, cssHeight_ = 1, ratio_ = 1;
  bool stepped_ = false;
  bool checkedSize_ = false;
  int checkedWidth_ = 0, checkedHeight_ = 0;
  bool escapePressed_ = false;
  bool audio_ = true;
  bool audioReady_ = false;
  int lastVoice_ = 0, lastClipId_ = 0;
  std::unordered_map<const AudioClip*, std::pair<std::weak_ptr<AudioClip>, int>> clips_;
  std::unordered_map<const AudioSource*, SourceState> sources_;
};

}  // namespace

std::unique_ptr<WebBackend> MakeWebBackend(const std::string& canvasSelector) {
  return std::make_unique<WebBackendImpl>(canvasSelector);
}

}  // namespace engine
