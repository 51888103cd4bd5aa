// SDL2, SDL2_mixer and SDL2_ttf are opened when a window, sound or the
// software path first needs them, not when the process starts. With the libraries they bring
// (X11, Wayland, PulseAudio, the mixer's decoders and synthesisers) loading them
// costs more than an offscreen or headless run's first frame, which uses none.
//
// Each function the back ends call is defined here with SDL's own declaration
// (so a mismatch does not compile) and calls the library's, looked up once.
// Without the library, a function answers as SDL does on failure, and
// SDL_GetError says why; starting calls (SDL_Init, Mix_OpenAudio, TTF_Init) fail first.

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

namespace {

// One library and the outcome of its single attempt to load. An error text means the load failed;
// a handle with an empty error means that a function not found is absent from a library that did
// load.
struct SharedLibrary {
  explicit SharedLibrary(const char* soname) : file(soname) {}
  const char* file;  // the library's soname: the ABI the headers describe
  // Null until Open has succeeded. Nothing closes it, because the forwarders keep pointers into
  // the library in static variables for the rest of the run.
  void* handle = nullptr;
  std::string error;
  std::once_flag opened;
};

// Separate records let one library fail alone: without the mixer, Mix_OpenAudio returns -1,
// StartAudio logs the reason and the window runs on without sound.
SharedLibrary g_sdl{"libSDL2-2.0.so.0"};
SharedLibrary g_mixer{"libSDL2_mixer-2.0.so.0"};
SharedLibrary g_ttf{"libSDL2_ttf-2.0.so.0"};

// Threads that arrive during the load wait in call_once, so they see handle and error complete. A
// failed load also counts as done: later calls return null without trying again.
void* Open(SharedLibrary& library) {
  std::call_once(library.opened, [&library] {
    // RTLD_NOW resolves the library's symbols here, so a missing one shows up as a failed load and
    // not in the middle of a later call. RTLD_LOCAL keeps them out of the global scope; dlsym on
    // the handle still finds them.
    library.handle = dlopen(library.file, RTLD_NOW | RTLD_LOCAL);
    if (!library.handle) {
      // dlerror clears its message when read, so one result is kept; a second call would give
      // null.
      const char* why = dlerror();
      library.error = std::string(library.file) + " could not be loaded: " + (why ? why : "not found");
    }
  });
  return library.handle;
}

// Searches through the library's own handle, because functions of the same names are defined
// below: a search of the whole program could return the forwarder, which would then call itself.
// Null stands both for a library that did not load and for a function it lacks.
template <typename Function>
Function* Find(SharedLibrary& library, const char* name) {
  void* handle = Open(library);
  return handle ? reinterpret_cast<Function*>(dlsym(handle, name)) : nullptr;
}

// The answer of SDL_GetError when SDL's own cannot be found. Its forwarder runs Find first, so the
// load has been tried before the error is read here, and the pointer stays good because the string
// is not written again.
const char* LoadError() { return g_sdl.error.empty() ? "SDL2 is missing a function" : g_sdl.error.c_str(); }

// A companion library missing: the reason goes where Mix_GetError and
// TTF_GetError (both SDL_GetError) read it.
int Missing(SharedLibrary& library) {
  // SDL_SetError takes variable arguments, which FORWARD cannot pass on, so it is looked up
  // directly. The "%s" keeps a percent sign in the message from being read as a format. If SDL
  // itself did not load, nothing is stored and SDL_GetError answers with LoadError.
  if (auto* setError = Find<decltype(SDL_SetError)>(g_sdl, "SDL_SetError"))
    setError("%s", library.error.empty() ? "a function is missing" : library.error.c_str());
  return -1;
}

}  // namespace

// The static pointer is looked up on the function's first call, and a null result is kept as well.
// The last argument is evaluated on each failing call, so Missing stores its reason every time.
// For void functions it is NOTHING, which leaves a plain return.
#define FORWARD(library, result, name, parameters, arguments, failed)               \
  extern "C" result SDLCALL name parameters {                                         \
    static auto* const real = Find<decltype(name)>(library, #name);                   \
    if (!real) return failed;                                                          \
    return real arguments;                                                             \
  }
#define NOTHING

// Each last argument must suit the callers: SDL_PollEvent's 0 ends the event loop, and the
// frequency's 1000 keeps PaceToFrameRate from dividing by zero (at 60 frames a second, 1000 / 60
// gives 16 ticks). A library too old to have some function still loads, and only that function
// fails.
FORWARD(g_sdl, int, SDL_Init, (Uint32 flags), (flags), -1)
FORWARD(g_sdl, int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
FORWARD(g_sdl, void, SDL_QuitSubSystem, (Uint32 flags), (flags), NOTHING)
FORWARD(g_sdl, void, SDL_Quit, (void), (), NOTHING)
FORWARD(g_sdl, const char*, SDL_GetError, (void), (), LoadError())
FORWARD(g_sdl, SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
FORWARD(g_sdl, const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
FORWARD(g_sdl, Uint64, SDL_GetPerformanceCounter, (void), (), 0)
FORWARD(g_sdl, Uint64, SDL_GetPerformanceFrequency, (void), (), 1000)
FORWARD(g_sdl, void, SDL_Delay, (Uint32 ms), (ms), NOTHING)
FORWARD(g_sdl, int, SDL_PollEvent, (SDL_Event * event), (event), 0)
FORWARD(g_sdl, int, SDL_ShowCursor, (int toggle), (toggle), -1)

FORWARD(g_sdl, SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
        (title, x, y, w, h, flags), nullptr)
FORWARD(g_sdl, void, SDL_DestroyWindow, (SDL_Window * window), (window), NOTHING)
FORWARD(g_sdl, void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h), NOTHING)
FORWARD(g_sdl, int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value), -1)
FORWARD(g_sdl, SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window), nullptr)
FORWARD(g_sdl, void, SDL_GL_DeleteContext, (SDL_GLContext context), (context), NOTHING)
FORWARD(g_sdl, int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context), -1)
FORWARD(g_sdl, int, SDL_GL_SetSwapInterval, (int interval), (interval), -1)
FORWARD(g_sdl, void, SDL_GL_SwapWindow, (SDL_Window * window), (window), NOTHING)
FORWARD(g_sdl, void, SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h), NOTHING)

FORWARD(g_sdl, SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags),
        (window, index, flags), nullptr)
FORWARD(g_sdl, void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer), NOTHING)
FORWARD(g_sdl, int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h), -1)
FORWARD(g_sdl, int, SDL_RenderSetViewport, (SDL_Renderer * renderer, const SDL_Rect* rect), (renderer, rect), -1)
FORWARD(g_sdl, int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
        (renderer, r, g, b, a), -1)
FORWARD(g_sdl, int, SDL_SetRenderDrawBlendMode, (SDL_Renderer * renderer, SDL_BlendMode blendMode),
        (renderer, blendMode), -1)
FORWARD(g_sdl, int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)
FORWARD(g_sdl, int, SDL_RenderGeometry,
        (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int num_vertices,
         const int* indices, int num_indices),
        (renderer, texture, vertices, num_vertices, indices, num_indices), -1)
FORWARD(g_sdl, void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer), NOTHING)
FORWARD(g_sdl, int, SDL_RenderReadPixels,
        (SDL_Renderer * renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch),
        (renderer, rect, format, pixels, pitch), -1)
FORWARD(g_sdl, SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
        (renderer, format, access, w, h), nullptr)
FORWARD(g_sdl, void, SDL_DestroyTexture, (SDL_Texture * texture), (texture), NOTHING)
FORWARD(g_sdl, int, SDL_SetTextureBlendMode, (SDL_Texture * texture, SDL_BlendMode blendMode), (texture, blendMode),
        -1)
FORWARD(g_sdl, int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
        (texture, rect, pixels, pitch), -1)
FORWARD(g_sdl, SDL_Surface*, SDL_ConvertSurfaceFormat, (SDL_Surface * src, Uint32 pixel_format, Uint32 flags),
        (src, pixel_format, flags), nullptr)
FORWARD(g_sdl, void, SDL_FreeSurface, (SDL_Surface * surface), (surface), NOTHING)

FORWARD(g_sdl, SDL_RWops*, SDL_RWFromFile, (const char* file, const char* mode), (file, mode), nullptr)
FORWARD(g_sdl, SDL_RWops*, SDL_RWFromConstMem, (const void* mem, int size), (mem, size), nullptr)
FORWARD(g_sdl, int, SDL_RWclose, (SDL_RWops * context), (context), -1)

FORWARD(g_mixer, int, Mix_OpenAudio, (int frequency, Uint16 format, int channels, int chunksize),
        (frequency, format, channels, chunksize), Missing(g_mixer))
FORWARD(g_mixer, void, Mix_CloseAudio, (void), (), NOTHING)
FORWARD(g_mixer, int, Mix_AllocateChannels, (int numchans), (numchans), 0)
FORWARD(g_mixer, Mix_Chunk*, Mix_LoadWAV_RW, (SDL_RWops * src, int freesrc), (src, freesrc), nullptr)
FORWARD(g_mixer, void, Mix_FreeChunk, (Mix_Chunk * chunk), (chunk), NOTHING)
FORWARD(g_mixer, int, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops), (channel, chunk, loops), -1)
FORWARD(g_mixer, int, Mix_HaltChannel, (int channel), (channel), 0)
FORWARD(g_mixer, int, Mix_Volume, (int channel, int volume), (channel, volume), 0)

FORWARD(g_ttf, int, TTF_Init, (void), (), Missing(g_ttf))
FORWARD(g_ttf, void, TTF_Quit, (void), (), NOTHING)
FORWARD(g_ttf, TTF_Font*, TTF_OpenFont, (const char* file, int ptsize), (file, ptsize), nullptr)
FORWARD(g_ttf, void, TTF_CloseFont, (TTF_Font * font), (font), NOTHING)
FORWARD(g_ttf, void, TTF_SetFontWrappedAlign, (TTF_Font * font, int align), (font, align), NOTHING)
FORWARD(g_ttf, SDL_Surface*, TTF_RenderUTF8_Blended_Wrapped,
        (TTF_Font * font, const char* text, SDL_Color fg, Uint32 wrapLength), (font, text, fg, wrapLength), nullptr)
