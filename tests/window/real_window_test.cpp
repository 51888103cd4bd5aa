// The game in a real window, on a virtual X display: what reaches the screen is
// read back from the X server and held against the same moment drawn
// offscreen, at the phone's shape and a landscape one; the window is clicked
// with a mouse and resized mid-game. Skipped, saying why, only where no
// virtual display can be started.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "control/targets.hpp"
#include "engine/camera.hpp"
#include "engine/engine.hpp"
#include "engine/sdl_backend.hpp"
#include "support/played_level.hpp"
#include "support/run_game.hpp"
#include "support/temp_folder.hpp"
#include "window/virtual_display.hpp"

namespace {

using testing_support::VirtualDisplay;

// The game in a window of its own, ended with the object.
class WindowedGame {
 public:
  WindowedGame(const std::string& display, const std::vector<std::string>& arguments, const std::string& log) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::setenv("DISPLAY", display.c_str(), 1);
      ::unsetenv("WAYLAND_DISPLAY");
      ::unsetenv("SDL_VIDEODRIVER");
      std::vector<std::string> args = arguments;
      args.insert(args.begin(), GEARSIEGE_EXECUTABLE);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~WindowedGame() { Close(); }
  WindowedGame(const WindowedGame&) = delete;
  WindowedGame& operator=(const WindowedGame&) = delete;
  bool Running() {
    int status = 0;
    return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
  }
  void Close() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

double MeanChannelDifference(const engine::Sprite& a, const engine::Sprite& b) {
  if (a.width != b.width || a.height != b.height) return 255.0;
  uint64_t sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      sum += static_cast<uint64_t>(std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFFu) -
                                            static_cast<int>((b.pixels[i] >> shift) & 0xFFu)));
  return static_cast<double>(sum) / static_cast<double>(a.pixels.size() * 3);
}

double MeanBrightness(const engine::Sprite& s) {
  uint64_t sum = 0;
  for (uint32_t p : s.pixels) sum += (p & 0xFFu) + ((p >> 8) & 0xFFu) + ((p >> 16) & 0xFFu);
  return s.pixels.empty() ? 0.0 : static_cast<double>(sum) / static_cast<double>(s.pixels.size() * 3);
}

// The moment the window should show, drawn offscreen by the same program.
std::shared_ptr<engine::Sprite> Offscreen(const testing_support::TempFolder& files, int width, int height,
                                          const std::string& name) {
  const std::string data = (files / (name + "-data")).string();
  const std::string file = (files / (name + ".png")).string();
  const auto run = testing_support::RunGameProcess({"--size", std::to_string(width) + "x" + std::to_string(height),
                                                    "--data-dir", data, "--frames", "420", "--screenshot", file});
  EXPECT_EQ(run.code, 0) << run.err;
  return engine::Sprite::LoadPng(file);
}

// Looks at the window until it shows what `expected` shows (the hero and the
// hint hand move, the rest holds still) or the time is up; the last look stays
// in `seen`.
bool WindowShows(VirtualDisplay& display, WindowedGame& game, const engine::Sprite& expected, engine::Sprite& seen,
                 double& difference) {
  difference = 255.0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < end && game.Running()) {
    if (display.CaptureWindow(seen)) {
      difference = MeanChannelDifference(seen, expected);
      if (difference < 8.0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

void KeepForLooking(const engine::Sprite& seen, const std::string& name) {
  const auto kept = std::filesystem::temp_directory_path() / ("gearsiege-window-" + name + ".png");
  engine::Sprite::SavePng(kept.string(), seen.width, seen.height, seen.pixels);
  ADD_FAILURE() << "the window did not show the level; what it showed is kept as " << kept;
}

struct WindowSize {
  const char* name;
  int width, height;
  int resizedWidth, resizedHeight;
};

class RealWindowTest : public ::testing::TestWithParam<WindowSize> {};

TEST_P(RealWindowTest, ShowsTheLevelTakesAClickAndKeepsPlayingWhenResized) {
  const WindowSize size = GetParam();
  VirtualDisplay display(1800, 1400);
  if (!display.Started()) GTEST_SKIP() << display.Why();
  testing_support::TempFolder files;
  const auto expected = Offscreen(files, size.width, size.height, "expected");
  const auto resized = Offscreen(files, size.resizedWidth, size.resizedHeight, "resized");
  ASSERT_TRUE(expected && resized);

  const std::string data = (files / "data").string();
  WindowedGame game(display.Name(),
                    {"--size", std::to_string(size.width) + "x" + std::to_string(size.height), "--data-dir", data},
                    (files / "game.log").string());
  engine::Sprite seen;
  double difference = 0.0;
  if (!WindowShows(display, game, *expected, seen, difference)) {
    KeepForLooking(seen, size.name);
    FAIL() << "mean channel difference from the offscreen frame " << difference << ", brightness "
           << MeanBrightness(seen) << "; the game said: " << testing_support::ReadText((files / "game.log").string());
  }
  EXPECT_EQ(seen.width, size.width);
  EXPECT_EQ(seen.height, size.height);

  // Resized mid-game, the window shows the level at its new shape, with bars.
  ASSERT_TRUE(display.ResizeWindow(size.resizedWidth, size.resizedHeight));
  if (!WindowShows(display, game, *resized, seen, difference)) {
    KeepForLooking(seen, std::string(size.name) + "-resized");
    FAIL() << "resized: mean channel difference from the offscreen frame " << difference;
  }

  // A mouse click where the resized window shows the buy button buys a gear
  // for 10 of the new player's 100 coins.
  testing_support::PlayedLevel layout(testing_support::Player::New);
  layout.SetWindowSize(size.resizedWidth, size.resizedHeight);
  layout.Launch();
  std::string error;
  const auto buy = control::TapTargetScreenPoint(layout.Engine(), "buy", error);
  ASSERT_TRUE(buy) << error;
  const engine::Vector2 at = engine::Screen::Of(layout.Engine()).ScreenToWindowPoint(*buy);
  ASSERT_TRUE(display.Click(static_cast<int>(at.x), static_cast<int>(at.y)));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(game.Running()) << testing_support::ReadText((files / "game.log").string());
  game.Close();
  const auto coins = testing_support::RunGameProcess({"save", "--data-dir", data, "get", "Coin"});
  EXPECT_EQ(coins.out, "90\n") << "the click did not buy a gear: " << coins.err;
}

// A display that does not answer (a virtual X server resetting as its last
// client leaves looks the same for a moment) must not leave SDL on a driver
// that draws nowhere: the game would play to nobody and say it had a window.
TEST(WindowStartTest, ADisplayThatTakesNoWindowIsRefusedNotPlayedUnseen) {
  std::string display = ":4093";
  while (std::filesystem::exists("/tmp/.X11-unix/X" + display.substr(1))) display += "1";
  // In a child of its own: the environment stays the test's, and the system's
  // message bus library, which SDL's start opens and never wholly frees, is not
  // counted as a leak of ours at exit.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    bool started = false;
    {
      engine::Engine engine;
      auto backend = engine::MakeSdlBackend();
      engine::BackendOptions options;
      options.width = 64;
      options.height = 64;
      options.audio = false;
      started = backend->Start(engine, options);
    }
    ::_exit(started ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the window start ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a window was opened on a display nobody answers on (" << display << ")";
}

INSTANTIATE_TEST_SUITE_P(Sizes, RealWindowTest,
                         ::testing::Values(WindowSize{"phone", 540, 960, 960, 600},
                                           WindowSize{"landscape", 1280, 720, 600, 900}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
