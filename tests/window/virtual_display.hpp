#pragma once
// A virtual X display of the test's own (Xvfb on a free display number), and
// what a person does with a window on it: look at its pixels, resize it, click
// in it. Xlib stays inside virtual_display.cpp, its macros away from the tests.
//
//   VirtualDisplay display(1600, 1000);
//   if (!display.Started()) GTEST_SKIP() << display.Why();
//   setenv("DISPLAY", display.Name().c_str(), 1);  // for the program under test
//   engine::Sprite shot;  display.CaptureWindow(shot);

#include <sys/types.h>

#include <string>

#include "engine/render.hpp"

namespace testing_support {

class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool Started() const { return connection_ != nullptr; }
  // Why the display could not be started.
  const std::string& Why() const { return why_; }
  // ":N", for DISPLAY.
  const std::string& Name() const { return name_; }

  // The largest window shown on the display: its pixels as the X server holds
  // them (RGBA, 0xAABBGGRR, rows top first). False while none is shown.
  bool CaptureWindow(engine::Sprite& out);
  bool ResizeWindow(int width, int height);
  // A left click at a point of the window, through the X server's test
  // extension, as a mouse would make it.
  bool Click(int x, int y);

 private:
  unsigned long ShownWindow();
  pid_t server_ = -1;
  void* connection_ = nullptr;
  std::string name_;
  std::string why_;
};

}  // namespace testing_support
