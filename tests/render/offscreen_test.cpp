// What the SDL back end draws, through its offscreen driver (no display needed).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core.hpp"
#include "support/temp_folder.hpp"
#include "engine/render.hpp"
#include "engine/sdl_backend.hpp"
#include "engine/ui.hpp"

namespace {

namespace fs = std::filesystem;

fs::path TempPng(const std::string& name) {
  return testing_support::KeptFilesFolder() / (name + ".png");
}

// Pixels of colour `c` over `background`, an edge pixel counting by how far it
// has gone from one toward the other (edges are smoothed).
double Coverage(const engine::Sprite& shot, const engine::Color& c, const engine::Color& background) {
  const engine::Vector3 to{c.r - background.r, c.g - background.g, c.b - background.b};
  const float length2 = glm::dot(to, to);
  double sum = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const engine::Color p = shot.PixelAt(x, y);
      const engine::Vector3 d{p.r - background.r, p.g - background.g, p.b - background.b};
      sum += std::clamp(glm::dot(d, to) / length2, 0.0f, 1.0f);
    }
  return sum;
}

TEST(OffscreenDrawTest, AFillAmountDrawsItsShare) {
  struct Case {
    const char* name;
    engine::FillMethod method;
    int origin;
    float amount;
    engine::Vector2 size;  // reference units; drawn at half size
  };
  const Case cases[] = {
      {"horizontal quarter", engine::FillMethod::Horizontal, 0, 0.25f, {800, 400}},
      {"vertical from the bottom", engine::FillMethod::Vertical, 0, 0.3f, {800, 400}},
      // Radial fills sweep an angle; on a square that is the same share of the area.
      {"radial half", engine::FillMethod::Radial360, 0, 0.5f, {400, 400}},
      {"radial three fifths", engine::FillMethod::Radial360, 0, 0.6f, {400, 400}},
      {"radial past three corners", engine::FillMethod::Radial360, 0, 0.8f, {400, 400}},
      {"full", engine::FillMethod::Horizontal, 1, 1.0f, {800, 400}},
  };
  const engine::Color red = engine::Color::Red();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine engine;
    auto backend = engine::MakeSdlBackend();
    engine::BackendOptions options;
    options.offscreen = true;
    options.audio = false;
    ASSERT_TRUE(backend->Start(engine, options));
    auto& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<engine::RectTransform>();
    canvas.AddComponent<engine::Canvas>();
    auto& bar = engine.CreateObject("Bar", &canvas.transform());
    bar.AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, c.size);
    auto image = bar.AddComponent<engine::Image>(nullptr, red);
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->SetFillAmount(c.amount);
    engine.Step(1.0 / 60);
    const fs::path path = TempPng(c.name);
    ASSERT_TRUE(backend->SaveScreenshot(path.string()));
    auto shot = engine::Sprite::LoadPng(path.string());
    fs::remove(path);
    ASSERT_TRUE(shot);
    const float full = c.size.x * c.size.y / 4.0f;  // the bar at half scale
    EXPECT_NEAR(Coverage(*shot, red, shot->PixelAt(0, 0)), c.amount * full, full * 0.01) << c.name;
    if (c.method == engine::FillMethod::Vertical) {
      // Filled from the bottom: the bar's bottom row is red and its top row is not.
            const engine::Color bottom = shot->PixelAt(270, 480 + 99), top = shot->PixelAt(270, 480 - 99);
      EXPECT_NEAR(bottom.r, 1.0f, 0.02f);
      EXPECT_LT(top.r, 0.5f);
    }
  }
}

TEST(OffscreenDrawTest, GameScreenshotHasTheWindowSizeAndTheButtonColour) {
  const fs::path path = TempPng("game");
  const std::string command = std::string(GEARSIEGE_EXECUTABLE) + " --screenshot " + path.string() +
                              " --scene demo --frames 5 --size 360x640 > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto shot = engine::Sprite::LoadPng(path.string());
  fs::remove(path);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width, 360);
  EXPECT_EQ(shot->height, 640);
  std::set<uint32_t> colours(shot->pixels.begin(), shot->pixels.end());
  EXPECT_GT(colours.size(), 10u);
  // The demo's button sits at the bottom centre: 600 x 180 reference units,
  // 220 up from the bottom edge; at a third of the size, its left part is here.
  const engine::Color button = shot->PixelAt(95, 567);
  EXPECT_NEAR(button.r, 0.95f, 0.02f);
  EXPECT_NEAR(button.g, 0.55f, 0.02f);
  EXPECT_NEAR(button.b, 0.15f, 0.02f);
}

TEST(GameExecutableTest, WithNoWindowToOpenAWindowedRunSaysWhyAndPlaysALevelHeadless) {
  // No display, or a display but no SDL to open it with (SDL is loaded only when
  // a window is wanted): the run says why on one line and goes on without a
  // window, the autoplayer playing a level headless.
  testing_support::TempFolder files;  // the picture of the last frame goes in here too
  const fs::path brokenSdl = files / "broken-sdl";
  fs::create_directories(brokenSdl);
  std::ofstream(brokenSdl / "libSDL2-2.0.so.0").put('\n');  // found first, and not a library
  struct Case {
    const char* name;
    std::string environment;
    const char* why;
  };
  const Case cases[] = {
      {"no display", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "no X11 or Wayland display is set"},
      {"no SDL", "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:77 LD_LIBRARY_PATH=" + brokenSdl.string(),
       "libSDL2-2.0.so.0 could not be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path err = files / "nodisplay.txt";
    const std::string command = "env " + c.environment + " TMPDIR=" + files.Path().string() + " " +
                                std::string(GEARSIEGE_EXECUTABLE) + " --frames 1 > /dev/null 2> " + err.string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(err);
    std::string first;
    ASSERT_TRUE(std::getline(in, first));
    EXPECT_NE(first.find("no display"), std::string::npos) << first;
    EXPECT_NE(first.find(c.why), std::string::npos) << first;
    EXPECT_NE(first.find("--headless"), std::string::npos) << first;
  }
}

TEST(GameExecutableTest, RunsWithoutAWindowStartWithoutWindowLibrariesAndEndWithAllTheirOutput) {
  // SDL and its sound and font libraries are opened only when a window, sound
  // or the software path needs them, and a run without a window ends without
  // the GL driver's teardown: nothing it prints or saves may be lost by that.
  struct Case {
    const char* name;
    std::string args;
    const char* printed;  // a piece of the last line, or "" for none
    bool draws;
  };
  testing_support::TempFolder files;
  const fs::path picture = files / "frame.png";
  const Case cases[] = {
      {"offscreen", "--offscreen --frames 30", "", true},
      {"screenshot", "--screenshot " + picture.string() + " --frames 30", "Saved 540x960 frame 30 to", true},
      {"headless", "--headless --frames 420", "coin 100, gem 350", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path trace = files / (std::string(c.name) + "-libraries");
    fs::create_directories(trace);
    const fs::path out = files / (std::string(c.name) + ".txt");
    // The dynamic loader names every library it loads, at start or later.
    const std::string command = "env LD_DEBUG=files LD_DEBUG_OUTPUT=" + (trace / "ld").string() + " " +
                                std::string(GEARSIEGE_EXECUTABLE) + " " + c.args + " --data-dir " +
                                (files / "data").string() + " > " + out.string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string loaded;
    for (const auto& entry : fs::directory_iterator(trace)) {
      std::ifstream in(entry.path());
      loaded += std::string(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_NE(loaded.find("file=libc.so.6"), std::string::npos) << "the loader's trace is there";
    EXPECT_EQ(loaded.find("libSDL2"), std::string::npos) << "a window library was loaded";
    EXPECT_EQ(loaded.find("libpulse"), std::string::npos) << "a sound library was loaded";
    EXPECT_EQ(loaded.find("libEGL") != std::string::npos, c.draws);
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (*c.printed) {
      ASSERT_FALSE(lines.empty());
      EXPECT_NE(lines.back().find(c.printed), std::string::npos) << lines.back();
    } else {
      EXPECT_TRUE(lines.empty()) << lines.front();
    }
  }
  auto shot = engine::Sprite::LoadPng(picture.string());
  ASSERT_TRUE(shot) << "the screenshot is whole";
  EXPECT_EQ(shot->width, 540);
}

}  // namespace
