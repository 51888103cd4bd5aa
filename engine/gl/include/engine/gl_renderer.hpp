#pragma once
// The one OpenGL renderer, used by the window (an SDL2 GL context) and by
// offscreen drawing (an EGL context on Mesa's surfaceless platform). It draws
// a RenderFrame into its own target with a depth buffer, multisampled where
// the driver draws on a GPU; on a CPU rasteriser single-sampled, with quad
// edges smoothed as they are drawn and mesh outlines by an edge filter. The
// result goes onto the window or is read back.
//
//   EglOffscreenContext context;   // or the window's GL context, made current
//   GlRenderer gl;  gl.Init(&why);
//   gl.Render(frame, atlas);  gl.ReadPixels(pixels, w, h);

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render_frame.hpp"
#include "engine/texture_atlas.hpp"

namespace engine {

// Where a frame stands in a window of another shape: at (x, y) from the
// window's top-left, the rest of the window filled with the frame's background.
// A width of 0 means the frame fills the window.
struct WindowPlacement {
  int width = 0, height = 0;
  int x = 0, y = 0;
};

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();  // the context it was made in must still be current
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Needs a current context: OpenGL ES 3.0 or later, or desktop GL 3.3 core.
  bool Init(std::string* why = nullptr, Multisampling multisampling = Multisampling::Automatic);
  // Textures at most this many pixels a side (at least the atlas's least page
  // height), as a device with smaller textures than this driver's would have.
  void LimitTextureSize(int pixels);
  // Viewports at most this many pixels a side (at least the frame's own size):
  // at the frame's size, it is drawn through a viewport of its own size only.
  void LimitViewportSize(int pixels);
  // Whether a GL_RENDERER string names a driver that rasterises on the CPU.
  static bool IsCpuRasteriser(std::string_view renderer);
  // Draws the frame (at its size) into the multisampled target and resolves it
  // into the renderer's own frame, which ReadPixels reads.
  // With a placement, the read frame is the whole window, bars included.
  void Render(const RenderFrame& frame, TextureAtlas& atlas, const WindowPlacement& placement = {});
  // Draws the frame, resolves it into the renderer's own frame (which
  // ReadPixels then reads) and copies that onto a framebuffer of the frame's
  // size (0: the window's), whatever that framebuffer's format.
  void RenderOnto(unsigned framebuffer, const RenderFrame& frame, TextureAtlas& atlas,
                  const WindowPlacement& placement = {});
  // The GL errors raised since the last call, by name ("" when none).
  std::string TakeError();
  // Waits until the GPU has drawn everything asked of it.
  void Finish();
  // The last resolved frame, RGBA (0xAABBGGRR), rows top first.
  bool ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height);

  // Every glDraw call of the last frame, the edge filter's included.
  int DrawCallsLastFrame() const { return drawCalls_; }
  int Samples() const { return samples_; }
  bool CpuRasteriser() const { return cpuRasteriser_; }
  std::string Description() const;

 private:
  struct State;
  // Built when a frame first draws meshes; false when the build failed.
  bool MeshProgramReady();
  // The picture program for a set of the Quad* bits; built when first needed.
  bool QuadProgramReady(unsigned variant, std::string* why = nullptr);
  bool FilterProgramReady();
  void Draw(const RenderFrame& frame, TextureAtlas& atlas, bool own, unsigned framebuffer,
            const WindowPlacement& placement);
  void UploadAtlas(TextureAtlas& atlas);
  void DrawArrays(unsigned first, unsigned count);
  // The quads of one command, split where they change between the atlas and
  // a picture's own texture, in their order.
  void DrawQuads(const RenderFrame& frame, const TextureAtlas& atlas, unsigned variant, const Matrix4& projection,
                 unsigned first, unsigned count);
  // The picture program for `variant` in use, with the atlas (ownPage -1) or
  // that picture's own texture bound; false when it cannot be built.
  bool UseQuadProgram(unsigned variant, const Matrix4& projection, int ownPage);
  std::unique_ptr<State> state_;
  int drawCalls_ = 0;
  int samples_ = 0;
  bool cpuRasteriser_ = false;
};

// An OpenGL ES 3 context with no display and no window, on Mesa's surfaceless
// EGL platform (llvmpipe on machines without a GPU). Made current on creation.
// The EGL display it uses stays initialised until the process ends.
class EglOffscreenContext {
 public:
  EglOffscreenContext() = default;
  ~EglOffscreenContext();
  EglOffscreenContext(const EglOffscreenContext&) = delete;
  EglOffscreenContext& operator=(const EglOffscreenContext&) = delete;
  bool Create(std::string* why = nullptr);
  bool MakeCurrent();
  void Destroy();

 private:
  void* display_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace engine
