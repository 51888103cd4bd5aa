// The software path: the scene flattened by DrawList and drawn by SDL's
// software renderer offscreen. Kept to compare the GL renderer against.
#include "engine/sdl_backend.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include "engine/camera.hpp"
#include "engine/draw_list.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/pointer.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui.hpp"
#include "sdl_frame_pacing.hpp"

namespace engine {

namespace {

// FirstExisting takes the first path that opens, so the order is the order of preference. The
// second entry is the regular face: bold text falls back to it before the other directories are
// tried.
const char* const kFontCandidates[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
};
const char* const kRegularFontCandidates[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
};

// N is deduced from the array, so a list can grow without a separate count. An empty string means
// that no path could be opened, and callers test for that.
template <size_t N>
std::string FirstExisting(const char* const (&paths)[N]) {
  for (const char* p : paths)
    if (SDL_RWops* f = SDL_RWFromFile(p, "rb")) {
      SDL_RWclose(f);
      return p;
    }
  return {};
}

// Clamping comes before the cast so that a channel outside 0 to 1 cannot wrap round in eight bits.
// A channel of 0.5 becomes 127.5 and rounds to 128, while 1.7 is held at 255.
SDL_Color ToSdl(const Color& c) {
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// Drawing is driven by the Render stage hook that Start registers, while input comes in through
// PollEvents. Two caches feed each other: strings become sprites in textCache_, and those sprites,
// like the scene's own, become SDL textures in textures_.
class SdlSoftwareBackend : public Backend {
 public:
  ~SdlSoftwareBackend() override { Shutdown(); }

  // On a false return, whatever was already created stays in the members, and Shutdown releases it
  // from the destructor. Only the window and renderer are essential: without SDL_ttf or a font,
  // Start still succeeds and text is left out.
  bool Start(Engine& engine, const BackendOptions& options) override {
    engine_ = &engine;
    offscreen_ = true;
    {
      // Hints go in before SDL_Init and the window's creation, because SDL reads them while
      // choosing its drivers; set later they would have no effect on this window.
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
      // Draw straight into the window's memory: no GL stack is loaded for it.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      Log::Error(std::string("Cannot open a window: ") + SDL_GetError());
      return false;
    }
    videoStarted_ = true;
    const Uint32 flags = SDL_WINDOW_RESIZABLE | (offscreen_ ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    if (!window_) {
      Log::Error(std::string("Cannot open a window: ") + SDL_GetError());
      return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, offscreen_ ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      Log::Error(std::string("Cannot draw in the window: ") + SDL_GetError());
      return false;
    }
    // This mode governs batches drawn without a texture. Textured batches follow the mode set on
    // the texture itself in TextureFor.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    UpdateSize();

    if (TTF_Init() == 0) {
      ttfStarted_ = true;
      boldFontPath_ = FirstExisting(kFontCandidates);
      regularFontPath_ = FirstExisting(kRegularFontCandidates);
      if (regularFontPath_.empty()) regularFontPath_ = boldFontPath_;
      if (boldFontPath_.empty()) Log::Warning("No font found (fonts-dejavu-core): text is not drawn");
    } else {
      Log::Warning(std::string("Text is not drawn: ") + TTF_GetError());
    }

    // The hook captures this, so it must be removed before the backend goes away; Shutdown does so
    // first.
    hook_ = engine.AddStageHook(FrameStage::Render, [this] { DrawAndPresent(); });
    lastFrame_ = SDL_GetPerformanceCounter();
    return true;
  }

  // Reads all queued events, merging mouse and touch into one pointer, and publishes the outcome
  // once at the end. A quit event returns false at once, leaving later events unread and the
  // pointer state unpublished.
  bool PollEvents() override {
    // A press and its release between two frames still shows as held for one
    // frame, so a quick tap is not lost.
    bool pressedNow = false;
    // The release put off by the previous call takes effect before new events are read, so that a
    // fresh press in this batch can still raise held_ again.
    if (releaseNext_) {
      held_ = false;
      releaseNext_ = false;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          return false;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateSize();
          break;
        case SDL_MOUSEMOTION:
          // SDL also reports touches as mouse events under SDL_TOUCH_MOUSEID. The finger cases
          // handle those touches, so they are skipped here to avoid counting them twice.
          if (e.motion.which != SDL_TOUCH_MOUSEID) pointer_ = WindowToPixels(e.motion.x, e.motion.y);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            pointer_ = WindowToPixels(e.button.x, e.button.y);
            held_ = e.type == SDL_MOUSEBUTTONDOWN;
            pressedNow |= held_;
          }
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
          // One pointer: the touch positions come normalised to the window.
          pointer_ = {e.tfinger.x * static_cast<float>(width_), e.tfinger.y * static_cast<float>(height_)};
          // Finger motion moves the pointer but leaves held_ alone; only down and up change it.
          if (e.type != SDL_FINGERMOTION) held_ = e.type == SDL_FINGERDOWN;
          pressedNow |= e.type == SDL_FINGERDOWN;
          break;
        default:
          break;
      }
    }
    // Down and up in one batch leave pressedNow true and held_ false. The pointer is then reported
    // as held for this call, and the next call lowers it.
    if (pressedNow && !held_) {
      held_ = true;
      releaseNext_ = true;
    }
    Screen& screen = Screen::Of(*engine_);
    screen.SetSize(width_, height_);
    Pointer::Of(*engine_).SetState(screen.WindowToScreenPoint(pointer_), held_);
    return true;
  }

  void PaceFrame() override { PaceToFrameRate(engine_->time().TargetFrameRate(), lastFrame_); }

  bool SaveScreenshot(const std::string& path) override {
    // Draw the current state again and read it back before presenting: what a
    // window shows after presenting is not guaranteed to be readable.
    Draw();
    // Sized after Draw, which may have just refreshed width_ and height_. Rows are packed without
    // padding, four bytes a pixel, matching the pitch passed to SDL below.
    std::vector<uint32_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), width_ * 4) != 0) {
      Log::Error(std::string("Cannot read the frame back: ") + SDL_GetError());
      return false;
    }
    SDL_RenderPresent(renderer_);
    return Sprite::SavePng(path, width_, height_, pixels);
  }

  int ScreenWidth() const override { return width_; }
  int ScreenHeight() const override { return height_; }
  // Draw issues one SDL_RenderGeometry call for each batch, so the batch count of the last built
  // list is the number of draw calls.
  int DrawCallsLastFrame() const override { return static_cast<int>(list_.Batches().size()); }

 private:
  struct CachedTexture {
    SDL_Texture* texture = nullptr;
    uint64_t lastUsed = 0;
  };

  // The order matters: the hook goes first so nothing draws with freed resources, textures go
  // before their renderer, fonts before TTF_Quit, and the window before SDL_Quit. Each handle or
  // flag is checked and then cleared, which lets this run after a partial Start or a second time.
  void Shutdown() {
    if (engine_ && hook_) engine_->RemoveStageHook(hook_);
    hook_ = 0;
    for (auto& [key, t] : textures_) SDL_DestroyTexture(t.texture);
    textures_.clear();
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    fonts_.clear();
    if (ttfStarted_) TTF_Quit();
    ttfStarted_ = false;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoStarted_) SDL_Quit();
    videoStarted_ = false;
  }

  // Keeps two sizes, the renderer's output in pixels and the window's in window units. They can
  // differ on high-density displays, and WindowToPixels needs both.
  void UpdateSize() {
    SDL_GetRendererOutputSize(renderer_, &width_, &height_);
    SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
  }

  // With a window 800 units wide and 1600 pixels of output, the factor is 2 and x = 100 becomes
  // 200. A window size of zero gives a factor of 1 instead of a division by zero.
  Vector2 WindowToPixels(int x, int y) const {
    const float sx = windowWidth_ > 0 ? static_cast<float>(width_) / static_cast<float>(windowWidth_) : 1.0f;
    const float sy = windowHeight_ > 0 ? static_cast<float>(height_) / static_cast<float>(windowHeight_) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
  }

  // Returns null when there is no font or a rendering step fails. Failures are not cached, so the
  // same text is tried again at its next request.
  std::shared_ptr<Sprite> RasteriseText(const std::string& text, int pixelHeight, int wrap,
                                        TextAlignment alignment, bool bold) {
    const std::string& path = bold ? boldFontPath_ : regularFontPath_;
    if (!ttfStarted_ || path.empty()) return nullptr;
    // The remainder picks the horizontal column: 0 left, 1 centre, 2 right. An alignment value of
    // 5 gives 2 and so aligns right.
    const int column = static_cast<int>(alignment) % 3;
    // The text comes last in the key, after the fixed fields, so a '|' inside it cannot make two
    // different requests share a key.
    std::string key = std::to_string(pixelHeight) + '|' + std::to_string(wrap) + '|' +
                      std::to_string(column) + '|' + (bold ? 'b' : 'r') + '|' + text;
    if (auto it = textCache_.find(key); it != textCache_.end()) return it->second;
    // Size and weight share one integer: 24 pixels gives 48 for regular and 49 for bold.
    const int fontKey = pixelHeight * 2 + (bold ? 1 : 0);
    TTF_Font*& font = fonts_[fontKey];
    if (!font) font = TTF_OpenFont(path.c_str(), std::max(4, pixelHeight * 3 / 4));
    if (!font) return nullptr;
    // Alignment is a setting of the font object, which is shared by every alignment at this size
    // and weight, so it has to be set again before each rendering.
    TTF_SetFontWrappedAlign(font, column == 0 ? TTF_WRAPPED_ALIGN_LEFT
                                  : column == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                                : TTF_WRAPPED_ALIGN_RIGHT);
    // Rendered in white so that the vertex colours in Draw decide the final tint.
    SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                           static_cast<Uint32>(wrap));
    if (!rendered) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "text";
    sprite->width = rgba->w;
    sprite->height = rgba->h;
    sprite->pixels.resize(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h));
    // Copied row by row because a surface's pitch may be larger than its width times four bytes.
    for (int y = 0; y < rgba->h; ++y)
      std::memcpy(&sprite->pixels[static_cast<size_t>(y * rgba->w)],
                  static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch, static_cast<size_t>(rgba->w) * 4);
    SDL_FreeSurface(rgba);
    if (textCache_.size() > 512) textCache_.clear();  // captions change; keep the cache bounded
    textCache_[key] = sprite;
    return sprite;
  }

  SDL_Texture* TextureFor(const DrawTexture& t) {
    if (!t.sprite) return nullptr;
    // A sprite and its silhouette need separate textures: id 7 gives key 14 for the normal one and
    // 15 for the silhouette.
    const uint64_t key = t.sprite->id * 2 + (t.silhouette ? 1 : 0);
    CachedTexture& cached = textures_[key];
    cached.lastUsed = frame_;
    if (cached.texture) return cached.texture;
    const Sprite& s = *t.sprite;
    const std::vector<uint32_t>& pixels = s.Pixels();  // decoded at its first draw
    // The upload reads width times height pixels, so a shorter buffer is refused rather than read
    // past its end.
    if (pixels.size() < static_cast<size_t>(s.width) * static_cast<size_t>(s.height)) return nullptr;
    cached.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, s.width, s.height);
    if (!cached.texture) return nullptr;
    if (t.silhouette) {
      std::vector<uint32_t> white(pixels.size());
      // Keeps the alpha byte and turns the colour white: 0x80332211 becomes 0x80ffffff. The mask
      // takes alpha to be the top byte, as RGBA32 has it on little-endian machines.
      for (size_t i = 0; i < white.size(); ++i) white[i] = (pixels[i] & 0xff000000u) | 0x00ffffffu;
      SDL_UpdateTexture(cached.texture, nullptr, white.data(), s.width * 4);
    } else {
      SDL_UpdateTexture(cached.texture, nullptr, pixels.data(), s.width * 4);
    }
    SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
    return cached.texture;
  }

  void EvictUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
      // A texture last used in frame 100 survives the sweep at 180 and goes at 240, being then 140
      // frames old. If its sprite is drawn again, TextureFor rebuilds it.
      if (frame_ - it->second.lastUsed > 120) {
        SDL_DestroyTexture(it->second.texture);
        it = textures_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Leaves the result unpresented, so that SaveScreenshot can read it back; DrawAndPresent adds
  // the present for ordinary frames.
  void Draw() {
    UpdateSize();
    // Advanced before any texture lookup, so that lastUsed carries this frame's number.
    ++frame_;
    Screen& screen = Screen::Of(*engine_);
    screen.SetSize(width_, height_);
    const int w = screen.Width(), h = screen.Height();
    // A game of another shape than the window draws in its area, offset by the bars.
    SDL_Rect area{screen.OffsetX(), screen.OffsetY(), w, h};
    SDL_RenderSetViewport(renderer_, nullptr);
    list_.Build(*engine_, w, h, MainCameraView(*engine_, w, h),
                [this](const std::string& text, int px, int wrap, TextAlignment a, bool bold) {
                  return RasteriseText(text, px, wrap, a, bold);
                });
    const SDL_Color bg = ToSdl(list_.Background());
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(renderer_);
    // Batch positions now count from the corner of the area: with an offset of 100, a vertex at x
    // = 0 lands on pixel 100. Drawing is also clipped to the area, which keeps the bars in the
    // background colour.
    SDL_RenderSetViewport(renderer_, &area);
    std::vector<SDL_Vertex> vertices;
    for (const DrawBatch& batch : list_.Batches()) {
      vertices.clear();
      for (const DrawVertex& v : batch.vertices)
        vertices.push_back({{v.position.x, v.position.y}, ToSdl(v.color), {v.uv.x, v.uv.y}});
      // With no index list, each run of three vertices makes one triangle. A batch without a
      // sprite passes a null texture and is filled from its vertex colours alone.
      SDL_RenderGeometry(renderer_, TextureFor(batch.texture), vertices.data(),
                         static_cast<int>(vertices.size()), nullptr, 0);
    }
    if (frame_ % 60 == 0) EvictUnusedTextures();
  }

  void DrawAndPresent() {
    Draw();
    SDL_RenderPresent(renderer_);
  }

  Engine* engine_ = nullptr;
  bool offscreen_ = false;
  bool videoStarted_ = false;
  bool ttfStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  int hook_ = 0;
  int width_ = 0, height_ = 0, windowWidth_ = 0, windowHeight_ = 0;
  Uint64 lastFrame_ = 0;
  uint64_t frame_ = 0;
  Vector2 pointer_{0, 0};
  bool held_ = false;
  bool releaseNext_ = false;
  std::string boldFontPath_, regularFontPath_;
  std::map<int, TTF_Font*> fonts_;
  std::unordered_map<std::string, std::shared_ptr<Sprite>> textCache_;
  std::unordered_map<uint64_t, CachedTexture> textures_;
  DrawList list_;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlSoftwareBackend() { return std::make_unique<SdlSoftwareBackend>(); }

}  // namespace engine
