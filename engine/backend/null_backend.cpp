/*
 * Runs the engine without a window or drawing. Start gives Screen a fixed size and hooks the
 * Render stage, so UI layout still runs every frame, while screenshots fail with a logged error.
 */
#include "engine/backend.hpp"

#include "engine/camera.hpp"

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"

namespace engine {

namespace {
class NullBackend : public Backend {
 public:
  ~NullBackend() override {
    // The hook captures this, so it has to go before the object does. The engine is held by plain
    // pointer and must outlive a started backend.
    if (engine_ && hook_) engine_->RemoveStageHook(hook_);
  }
  bool Start(Engine& engine, const BackendOptions& options) override {
    engine_ = &engine;
    width_ = options.width;
    height_ = options.height;
    Screen::Of(engine).SetSize(width_, height_);
    hook_ = engine.AddStageHook(FrameStage::Render, [this] {
      const Screen& screen = Screen::Of(*engine_);
      engine_->Service<UISystem>().Layout(screen.Width(), screen.Height());
    });
    return true;
  }
  bool PollEvents() override { return true; }
  bool SaveScreenshot(const std::string&) override {
    Log::Error("A headless run draws nothing, so it has no screenshot to save");
    return false;
  }
  int ScreenWidth() const override { return width_; }
  int ScreenHeight() const override { return height_; }

 private:
  Engine* engine_ = nullptr;
  int hook_ = 0;
  int width_ = 540;
  int height_ = 960;
};
}  // namespace

std::unique_ptr<Backend> MakeNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace engine
