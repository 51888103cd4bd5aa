/*
 * Runs a private Xvfb server as a child process and acts on the largest visible window there. The
 * constructor forks the server, reads its display number from a pipe and connects; a failure
 * leaves a reason in why_ and no connection. Capturing, resizing and clicking each look the window
 * up again through ShownWindow, so no window id is kept between calls, and without a connection
 * they return false. The destructor closes the connection, then stops the server.
 */
#include "window/virtual_display.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace testing_support {

namespace {

// Returns an empty string when no directory holds an executable match. The loop condition uses <=
// so that an empty last entry is still tried; it yields the bare program name, looked up in the
// current directory.
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

// Scales one colour channel to 0..255 whatever its width: with mask 0xF800, a field value of 16
// gives 16 * 255 / 31 = 131, and 31 gives 255. A zero mask must return early, as the shift loop
// would find no set bit.
int ChannelOf(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1u)) ++shift;
  const unsigned long bits = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255u / bits);
}

// A window that went away between two requests is an answer, not the end of
// the test program (Xlib's own handler exits).
int KeepGoing(Display*, XErrorEvent*) { return 0; }

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height) {
  const std::string server = FindOnPath("Xvfb");
  if (server.empty()) {
    why_ = "no virtual display: Xvfb is not installed (scripts/setup.sh test installs it)";
    return;
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    why_ = "no virtual display: no pipe for Xvfb to name its display on";
    return;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = ::fork();
  if (server_ == 0) {
    ::close(fds[0]);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // The pipe's write end stays open across exec, so its number can be passed as text.
    const std::string fd = std::to_string(fds[1]);
    // Only this machine's local socket; the display number is the first free one.
    ::execl(server.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
    // Reached only if exec failed. _exit skips the exit handlers and stdio buffers copied from the
    // parent.
    _exit(127);
  }
  ::close(fds[1]);
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  // Reads up to the newline, waiting at most 15 seconds for each byte. If the server dies, its end
  // of the pipe closes and read returns 0, which ends the loop.
  for (char c = 0; ::poll(&wait, 1, 15000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
  ::close(fds[0]);
  if (number.empty()) {
    why_ = "no virtual display: Xvfb did not start";
    return;
  }
  name_ = ":" + number;
  // The handler applies to the whole process and stays installed after this object is gone.
  XSetErrorHandler(KeepGoing);
  connection_ = XOpenDisplay(name_.c_str());
  if (!connection_) why_ = "no virtual display: cannot connect to Xvfb on " + name_;
}

VirtualDisplay::~VirtualDisplay() {
  // Close before the kill: Xlib treats a lost server as fatal and exits the process.
  if (connection_) XCloseDisplay(static_cast<Display*>(connection_));
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    int status = 0;
    ::waitpid(server_, &status, 0);
  }
}

// Looks only at direct children of the root window. On equal areas the first one listed wins; 0
// means none.
unsigned long VirtualDisplay::ShownWindow() {
  Display* d = static_cast<Display*>(connection_);
  if (!d) return 0;
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr, r = 0;
  unsigned count = 0;
  if (!XQueryTree(d, root, &r, &parent, &children, &count)) return 0;
  Window best = 0;
  long bestArea = 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput) continue;
    const long area = static_cast<long>(a.width) * a.height;
    if (area > bestArea) {
      best = children[i];
      bestArea = area;
    }
  }
  if (children) XFree(children);
  return best;
}

bool VirtualDisplay::CaptureWindow(engine::Sprite& out) {
  Display* d = static_cast<Display*>(connection_);
  const Window window = ShownWindow();
  if (!window) return false;
  // Position is relative to the parent, here the root, so it can be compared with the screen size.
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, window, &a)) return false;
  // The server has pixels only for the part of a window on the screen.
  if (a.x < 0 || a.y < 0 || a.x + a.width > WidthOfScreen(a.screen) || a.y + a.height > HeightOfScreen(a.screen))
    return false;
  XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
  if (!image) return false;
  // The sprite is untouched until the image is in hand, so a failed capture keeps its old
  // contents.
  out.width = a.width;
  out.height = a.height;
  out.pixels.resize(static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const auto r = static_cast<uint32_t>(ChannelOf(p, image->red_mask));
      const auto g = static_cast<uint32_t>(ChannelOf(p, image->green_mask));
      const auto b = static_cast<uint32_t>(ChannelOf(p, image->blue_mask));
      // Red goes in the lowest byte and alpha is always opaque: r 0x12, g 0x34, b 0x56 become
      // 0xFF563412.
      out.pixels[static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)] =
          0xFF000000u | (b << 16) | (g << 8) | r;
    }
  XDestroyImage(image);
  return true;
}

bool VirtualDisplay::ResizeWindow(int width, int height) {
  Display* d = static_cast<Display*>(connection_);
  const Window window = ShownWindow();
  if (!window) return false;
  XResizeWindow(d, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // Waits for the server to process the request, not for the window's program to redraw.
  XSync(d, False);
  return true;
}

bool VirtualDisplay::Click(int x, int y) {
  Display* d = static_cast<Display*>(connection_);
  const Window window = ShownWindow();
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!window || !XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor)) return false;
  int rootX = 0, rootY = 0;
  Window child = 0;
  // Fake motion takes root coordinates: for a window at (100, 50), point (10, 20) becomes (110,
  // 70).
  XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
  // Sends the buffered request before the sleep; otherwise the events could reach the server
  // together.
  XSync(d, False);
  // The game reads a press and a release on frames of their own.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  return true;
}

}  // namespace testing_support
