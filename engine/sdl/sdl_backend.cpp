#include "engine/sdl_backend.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/audio.hpp"
#include "engine/camera.hpp"
#include "engine/clip_preparer.hpp"
#include "engine/engine.hpp"
#include "engine/gl_renderer.hpp"
#include "engine/log.hpp"
#include "engine/pointer.hpp"
#include "engine/render_frame.hpp"
#include "engine/scene_object.hpp"
#include "engine/sdl_pointer_input.hpp"
#include "engine/text.hpp"
#include "engine/ui.hpp"
#include "sdl_frame_pacing.hpp"

namespace engine {

namespace {

// With no display SDL falls back to drivers that show nothing; only a driver
// asked for by name counts then.
bool VideoDriverShowsNothing(const std::string& driver, const char* asked) {
  return (driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && driver == asked);
}

// Draws through GlRenderer: in a window through an SDL2 GL context, or
// offscreen through EGL without SDL's video at all.
class SdlBackend : public Backend {
 public:
  ~SdlBackend() override { Shutdown(); }

  bool Start(Engine& engine, const BackendOptions& options) override {
    engine_ = &engine;
    offscreen_ = options.offscreen;
    width_ = options.width;
    height_ = options.height;
    std::string why;
    if (offscreen_) {
      egl_ = std::make_unique<EglOffscreenContext>();
      if (!egl_->Create(&why)) {
        Log::Error("Cannot draw offscreen: " + why);
        return false;
      }
    } else if (!OpenWindow(options, why)) {
      Log::Error("Cannot open a window: " + why);
      return false;
    }
    Multisampling multisampling = options.multisampling;
    if (const char* asked = std::getenv("GEARSIEGE_MULTISAMPLING"); asked && multisampling == Multisampling::Automatic) {
      if (const auto parsed = ParseMultisampling(asked)) multisampling = *parsed;
      else Log::Warning(std::string("GEARSIEGE_MULTISAMPLING is auto, on or off, not \"") + asked + "\"");
    }
    gl_ = std::make_unique<GlRenderer>();
    if (!gl_->Init(&why, multisampling)) {
      Log::Error("Cannot draw: " + why);
      return false;
    }
    gl_->LimitTextureSize(options.largestTexture);
    gl_->LimitViewportSize(options.largestViewport);
    if (options.audio && !offscreen_) StartAudio();
    Screen::Of(engine).SetSize(width_, height_);
    hook_ = engine.AddStageHook(FrameStage::Render, [this] { DrawAndPresent(); });
    // Only a window is paced; offscreen SDL is never opened (sdl_library.cpp).
    if (!offscreen_) lastFrame_ = SDL_GetPerformanceCounter();
    return true;
  }

  bool PollEvents() override {
    if (offscreen_) {
      // No input offscreen: the pointer is whatever automation sets.
      Screen::Of(*engine_).SetSize(width_, height_);
      return true;
    }
    input_.BeginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) return false;
      if (e.type == SDL_KEYDOWN && !e.key.repeat &&
          (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
        escapePressed_ = true;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateSize();
      input_.Handle(e, width_, height_, windowWidth_, windowHeight_);
    }
    input_.EndFrame();
    Screen& screen = Screen::Of(*engine_);
    screen.SetSize(width_, height_);
    Pointer& pointer = Pointer::Of(*engine_);
    pointer.SetState(screen.WindowToScreenPoint(input_.Position()), input_.Held());
    if (pointer.IconShown() != cursorHidden_) {
      cursorHidden_ = pointer.IconShown();
      SDL_ShowCursor(cursorHidden_ ? SDL_DISABLE : SDL_ENABLE);
    }
    return true;
  }

  bool TakeEscapePressed() override { return std::exchange(escapePressed_, false); }

  void PaceFrame() override {
    // With vsync the swap has mostly waited already; this still holds the
    // target frame rate on displays that refresh faster.
    PaceToFrameRate(engine_->time().TargetFrameRate(), lastFrame_);
  }


  bool SaveScreenshot(const std::string& path) override {
    // Draw the current state again and read it back.
    Draw();
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!gl_ || !gl_->ReadPixels(pixels, w, h)) {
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
    int channel = -1;
    uint64_t plays = 0;
  };

  bool OpenWindow(const BackendOptions& options, std::string& why) {
    if (!StartVideo(why)) return false;
    videoStarted_ = true;
    // OpenGL ES 3.0 first, desktop 3.3 core where ES is not offered.
    const int profiles[2][3] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}, {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}};
    for (const auto& profile : profiles) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile[0]);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, profile[1]);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, profile[2]);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      // The renderer keeps its own depth and samples; the window needs colour only.
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
      SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
      window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                 options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
      if (!window_) break;
      context_ = SDL_GL_CreateContext(window_);
      if (context_) break;
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
    if (!window_ || !context_) {
      why = SDL_GetError();
      return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(1);  // vsync where the driver offers it
    UpdateSize();
    return true;
  }

  // Starts SDL's video on a driver that shows something. A virtual X server
  // resets when its last client leaves, so a display the start-up check just
  // talked to can refuse the next connection for a moment; SDL would then
  // settle on a driver that draws nowhere and the game would play unseen.
  // Such a start is taken back and tried again for a second, then refused.
  static bool StartVideo(std::string& why) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    for (int attempt = 0; attempt < kVideoAttempts; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kVideoRetryMs));
      if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        why = SDL_GetError();
        continue;
      }
      const char* driver = SDL_GetCurrentVideoDriver();
      if (!VideoDriverShowsNothing(driver ? driver : "", asked)) return true;
      why = std::string("the display did not take a window (SDL's video settled on '") + (driver ? driver : "") +
            "', which shows nothing)";
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    SDL_Quit();  // what SDL's start opened besides (its message bus connection) goes too
    return false;
  }
  static constexpr int kVideoAttempts = 20;
  static constexpr int kVideoRetryMs = 50;

  void Shutdown() {
    if (engine_ && hook_) engine_->RemoveStageHook(hook_);
    hook_ = 0;
    preparer_.reset();
    if (audioStarted_) {
      Mix_HaltChannel(-1);
      for (auto& [clip, chunk] : chunks_) Mix_FreeChunk(chunk.second);
      chunks_.clear();
      Mix_CloseAudio();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audioStarted_ = false;
    }
    if (context_ && window_) SDL_GL_MakeCurrent(window_, context_);
    if (egl_) egl_->MakeCurrent();
    gl_.reset();  // while its context is current
    if (egl_) egl_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoStarted_) SDL_Quit();
    videoStarted_ = false;
  }

  void StartAudio() {
    std::string why;
    if (!AudioDeviceLikely(&why)) {
      Log::Warning("No sound: " + why);
      return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Warning(std::string("No sound: ") + SDL_GetError());
      return;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      Log::Warning(std::string("No sound: ") + Mix_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    Mix_AllocateChannels(32);
    audioStarted_ = true;
    preparer_ = std::make_unique<ClipPreparer>();
  }

  void UpdateSize() {
    if (!window_) return;
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
  }

  void Draw(bool ontoWindow = false) {
    UpdateSize();
    Screen& screen = Screen::Of(*engine_);
    screen.SetSize(width_, height_);
    // The game draws at its own shape; the window around it gets bars.
    builder_.Build(*engine_, screen.Width(), screen.Height(), frame_);
    const WindowPlacement placement{width_, height_, screen.OffsetX(), screen.OffsetY()};
    if (ontoWindow) gl_->RenderOnto(0, frame_, atlas_, placement);
    else gl_->Render(frame_, atlas_, placement);
  }

  void DrawAndPresent() {
    Draw(window_ != nullptr);
    if (window_) {
      SDL_GL_SwapWindow(window_);
      CheckPresent();
    } else {
      gl_->Finish();  // offscreen, a frame is done when its pixels are
    }
    if (audioStarted_) MixSources();
  }

  // A frame the driver refused leaves the window black without a word, so
  // debug builds ask after every present; release builds after the first
  // frame and after each change of size, where a refusal would start.
  void CheckPresent() {
#ifdef NDEBUG
    const bool check = !presentChecked_ || presentWidth_ != width_ || presentHeight_ != height_;
#else
    const bool check = true;
#endif
    if (!check) return;
    presentChecked_ = true;
    presentWidth_ = width_;
    presentHeight_ = height_;
    const std::string error = gl_->TakeError();
    if (!error.empty() && error != lastPresentError_)
      Log::Error("The window's frame did not draw: " + error + " after presenting " + std::to_string(width_) + "x" +
                 std::to_string(height_));
    lastPresentError_ = error;
  }

  Mix_Chunk* ChunkFor(const std::shared_ptr<AudioClip>& clip) {
    auto it = chunks_.find(clip.get());
    if (it != chunks_.end() && !it->second.first.expired()) return it->second.second;
    if (it != chunks_.end()) {
      Mix_FreeChunk(it->second.second);
      chunks_.erase(it);
    }
    const auto bytes = clip->WavBytes();
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!chunk) return nullptr;
    chunks_[clip.get()] = {clip, chunk};
    return chunk;
  }

  void MixSources() {
    for (const auto& source : engine_->FindObjectsOfType<AudioSource>()) {
      SourceState& state = sources_[source.Get()];
      if (state.source.Get() != source) state = SourceState{source, -1, 0};
      // Every clip a source may play is made ahead, on the preparer's thread.
      preparer_->Want(source->clip);
      for (const auto& take : source->takes) preparer_->Want(take);
      if (source->PlayCount() != state.plays && source->IsPlaying() && source->clip) {
        if (!source->clip->Ready()) {
          // Not made yet: it starts on the frame it is (a loop from its start).
          preparer_->Want(source->clip, true);
          continue;
        }
        state.plays = source->PlayCount();
        if (Mix_Chunk* chunk = ChunkFor(source->clip)) {
          if (state.channel >= 0) Mix_HaltChannel(state.channel);
          state.channel = Mix_PlayChannel(-1, chunk, source->loop ? -1 : 0);
          if (state.channel >= 0)
            Mix_Volume(state.channel, static_cast<int>(std::clamp(source->volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
        }
      } else if (!source->IsPlaying() && state.channel >= 0) {
        Mix_HaltChannel(state.channel);
        state.channel = -1;
      }
    }
    for (auto it = sources_.begin(); it != sources_.end();) {
      if (!it->second.source) {
        if (it->second.channel >= 0) Mix_HaltChannel(it->second.channel);
        it = sources_.erase(it);
      } else {
        ++it;
      }
    }
  }

  Engine* engine_ = nullptr;
  bool offscreen_ = false;
  bool escapePressed_ = false;
  bool videoStarted_ = false;
  bool audioStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<EglOffscreenContext> egl_;
  std::unique_ptr<GlRenderer> gl_;
  std::unique_ptr<ClipPreparer> preparer_;  // while sound is heard
  FreeTypeFonts fonts_;
  GlyphCache glyphs_{&fonts_};
  TextureAtlas atlas_;
  RenderFrameBuilder builder_{atlas_, glyphs_};
  RenderFrame frame_;
  int hook_ = 0;
  bool presentChecked_ = false;
  bool cursorHidden_ = false;
  int presentWidth_ = 0, presentHeight_ = 0;
  std::string lastPresentError_;
  int width_ = 0, height_ = 0, windowWidth_ = 0, windowHeight_ = 0;
  Uint64 lastFrame_ = 0;
  SdlPointerInput input_;
  std::unordered_map<const AudioClip*, std::pair<std::weak_ptr<AudioClip>, Mix_Chunk*>> chunks_;
  std::unordered_map<const AudioSource*, SourceState> sources_;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() { return std::make_unique<SdlBackend>(); }

bool AudioDeviceLikely(std::string* why) {
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  // Asked for by name, or a sound server to talk to: let SDL try.
  if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER")) return true;
  std::error_code ec;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::filesystem::path dir(runtime);
    if (std::filesystem::exists(dir / "pulse" / "native", ec) || std::filesystem::exists(dir / "pipewire-0", ec))
      return true;
  }
  // A sound card the kernel shows: ALSA's playback devices.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec))
    if (entry.path().filename().string().rfind("pcm", 0) == 0) return true;
  if (why) *why = "no sound device or sound server found";
  return false;
}

bool SdlDisplayAvailable(std::string* why) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  // Without a display to talk to, SDL's probing only prints noise of its own.
  if (!asked && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    if (why) *why = "no X11 or Wayland display is set";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (why) *why = SDL_GetError();
    return false;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (VideoDriverShowsNothing(driver, asked)) {
    if (why) *why = "no X11 or Wayland display is set";
    return false;
  }
  return true;
}

}  // namespace engine
