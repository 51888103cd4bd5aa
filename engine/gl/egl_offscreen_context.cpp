#include <dlfcn.h>
#include <epoxy/egl.h>

#include <cstring>

#include "engine/gl_renderer.hpp"

namespace engine {

// Surfaceless EGL: no display, no window (not in the browser build).

EglOffscreenContext::~EglOffscreenContext() { Destroy(); }

bool EglOffscreenContext::Create(std::string* why) {
  // libepoxy asks, on the first call of each GL function, whether a GLX
  // context is current; until libGL is loaded it looks for GLX's libraries on
  // disk every time: two failed library searches a function, some 10 ms for the
  // renderer's first frame. With libGL loaded (it is small: GLX's dispatch,
  // no driver) the answer comes from memory. Without it, nothing changes.
  static void* const glx = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
  (void)glx;
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    if (why) *why = "EGL has no surfaceless platform (Mesa's libegl-mesa0)";
    return false;
  }
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    if (why) *why = "EGL did not start";
    return false;
  }
  display_ = display;
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    if (why) *why = "EGL offers no OpenGL ES";
    Destroy();
    return false;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    if (why) *why = "EGL made no OpenGL ES 3 context";
    Destroy();
    return false;
  }
  context_ = context;
  if (!MakeCurrent()) {
    if (why) *why = "EGL could not make its context current";
    Destroy();
    return false;
  }
  return true;
}

bool EglOffscreenContext::MakeCurrent() {
  return context_ && eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
}

void EglOffscreenContext::Destroy() {
  if (display_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    // The display is left initialised: there is one per process, and ending it
    // unloads the driver, which the next offscreen context would load again.
  }
  context_ = nullptr;
  display_ = nullptr;
}

}  // namespace engine
