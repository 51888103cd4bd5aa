// The look of the game at its main moments, drawn offscreen at 540 x 960 (and
// the first launch at every window shape) and compared with the reference
// pictures in tests/reference/, so that a change to the look is a visible
// difference in review rather than a silent one.
//
// After a deliberate change of the look, write the new references with
//   GEARSIEGE_UPDATE_REFERENCES=1 build/bin/gearsiege_tests --gtest_filter='InterfaceScreenshotTest.*'
// and look at every picture before committing it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Concretes/Slot.hpp"
#include "control/targets.hpp"
#include "engine/camera.hpp"
#include "engine/render.hpp"
#include "support/played_level.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::PlayedLevel;
using testing_support::Player;

struct Difference {
  double meanChannel = 0.0;    // mean absolute difference per channel, 0 to 255
  double strongShare = 0.0;    // share of pixels with a channel off by more than kStrong
  static constexpr int kStrong = 48;
};

Difference Compare(const engine::Sprite& a, const engine::Sprite& b) {
  Difference d;
  uint64_t sum = 0;
  uint64_t strong = 0;
  const size_t n = a.pixels.size();
  for (size_t i = 0; i < n; ++i) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const int ca = static_cast<int>((a.pixels[i] >> shift) & 0xFFu);
      const int cb = static_cast<int>((b.pixels[i] >> shift) & 0xFFu);
      sum += static_cast<uint64_t>(std::abs(ca - cb));
      worst = std::max(worst, std::abs(ca - cb));
    }
    if (worst > Difference::kStrong) ++strong;
  }
  d.meanChannel = static_cast<double>(sum) / static_cast<double>(n * 4);
  d.strongShare = static_cast<double>(strong) / static_cast<double>(n);
  return d;
}

class InterfaceScreenshotTest : public ::testing::Test {
 protected:
  // Draws the frame and holds it against its reference, or writes the reference.
  // Returns the drawn frame.
  std::shared_ptr<engine::Sprite> ExpectLooksLikeReference(PlayedLevel& play, const std::string& name) {
    const std::filesystem::path reference = std::filesystem::path(GEARSIEGE_REFERENCE_DIR) / (name + ".png");
    const std::filesystem::path drawn = files_ / (name + ".png");
    play.AskOk(R"({"cmd":"screenshot","file":")" + drawn.string() + "\"}");
    if (std::getenv("GEARSIEGE_UPDATE_REFERENCES")) {
      std::filesystem::create_directories(reference.parent_path());
      std::filesystem::copy_file(drawn, reference, std::filesystem::copy_options::overwrite_existing);
      return engine::Sprite::LoadPng(drawn.string());
    }
    const auto expected = engine::Sprite::LoadPng(reference.string());
    auto actual = engine::Sprite::LoadPng(drawn.string());
    EXPECT_TRUE(expected) << "no reference picture " << reference;
    EXPECT_TRUE(actual);
    if (!expected || !actual) return actual;
    EXPECT_EQ(actual->width, expected->width);
    EXPECT_EQ(actual->height, expected->height);
    if (actual->width != expected->width || actual->height != expected->height) return actual;
    const Difference d = Compare(*actual, *expected);
    // Small differences of anti-aliasing and font rendering pass; a moved,
    // recoloured or missing element does not.
    const bool same = d.meanChannel < 2.0 && d.strongShare < 0.004;
    if (!same) {
      const std::filesystem::path kept = testing_support::KeptFilesFolder() / (name + ".png");
      std::filesystem::copy_file(drawn, kept, std::filesystem::copy_options::overwrite_existing);
      ADD_FAILURE() << name << " differs from its reference: mean channel difference " << d.meanChannel
                    << ", share of strongly differing pixels " << d.strongShare << "; drawn frame kept as " << kept;
    }
    return actual;
  }

  testing_support::TempFolder files_;
};

TEST_F(InterfaceScreenshotTest, FirstLaunchAndAWaveInProgress) {
  PlayedLevel fresh(Player::New);
  fresh.Launch();
  fresh.Step(30);
  ExpectLooksLikeReference(fresh, "first_launch");

  PlayedLevel play;
  play.Launch();
  play.Tap("buy");
  play.Drag("bottom:0", "cell:13");
  play.StepSeconds(11);
  ExpectLooksLikeReference(play, "wave_in_progress");
}

TEST_F(InterfaceScreenshotTest, TheCardChestAndTheGearStore) {
  PlayedLevel play;
  play.Launch();
  play.ClearWaveToChest();
  play.StepSeconds(0.5);
  ExpectLooksLikeReference(play, "card_chest");
  for (int wave = 1; wave < 3; ++wave) {
    play.Tap("card:0");
    play.StepSeconds(0.7);
    play.Level().FinishMove();
    play.ClearWaveToChest();
  }
  play.StepSeconds(0.5);
  ExpectLooksLikeReference(play, "gear_store");
}

TEST_F(InterfaceScreenshotTest, TheWinAndLosePanels) {
  PlayedLevel play;
  play.Launch();
  play.Ui().EnableWinPanel(0, 75);
  play.Step(2);
  ExpectLooksLikeReference(play, "win_panel");
  play.Tap("win_close");
  play.Step(2);
  play.Game().StopLevel();
  play.Step(2);
  ExpectLooksLikeReference(play, "lose_panel");
}

// Every shape of window plays: the portrait layout shows whole between bars of
// the scene's background, each control of the first steps lies inside the
// window, and a press at a control's place in the window lands on it.
struct WindowShape {
  const char* name;
  int width, height;
};

class WindowShapeTest : public InterfaceScreenshotTest, public ::testing::WithParamInterface<WindowShape> {};

TEST_P(WindowShapeTest, TheFirstLaunchShowsWholeAndPlays) {
  const WindowShape shape = GetParam();
  PlayedLevel play(Player::New);
  play.SetWindowSize(shape.width, shape.height);
  play.Launch();
  play.Step(30);
  const engine::Screen& screen = engine::Screen::Of(play.Engine());
  // The game keeps its 9:16 and takes all of the window's width or height.
  EXPECT_NEAR(screen.Aspect(), 9.0 / 16.0, 0.01);
  EXPECT_TRUE(screen.Width() == shape.width || screen.Height() == shape.height);
  const auto shot = ExpectLooksLikeReference(play, std::string("shape_") + shape.name);
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width, shape.width);
  ASSERT_EQ(shot->height, shape.height);
  if (screen.HasBars()) {
    // The bars are the level's background, the same all along, and not black.
    const uint32_t bar = shot->pixels[0];
    const uint32_t farBar = shot->pixels[shot->pixels.size() - 1];
    EXPECT_EQ(bar, farBar);
    EXPECT_GT((bar & 0xFFu) + ((bar >> 8) & 0xFFu) + ((bar >> 16) & 0xFFu), 30u) << std::hex << bar;
  }

  // The buy button, pressed where the window shows it, as a finger would.
  std::string error;
  const auto buy = control::TapTargetScreenPoint(play.Engine(), "buy", error);
  ASSERT_TRUE(buy) << error;
  const engine::Vector2 at = screen.ScreenToWindowPoint(*buy);
  EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x < shape.width && at.y < shape.height);
  const std::string press = R"({"cmd":"pointer","x":)" + std::to_string(at.x) + R"(,"y":)" + std::to_string(at.y);
  play.AskOk(press + R"(,"down":true})");
  play.Step(2);
  play.AskOk(press + R"(,"down":false})");
  play.Step(2);
  EXPECT_TRUE(play.State()["board"]["bottom"][0]["gear"].is_object()) << "the press at the buy button bought no gear";
  // The rest of the first tutorial, through the control's own taps and drags.
  play.Drag("bottom:0", "cell:13");
  play.Tap("buy");
  play.Drag("bottom:0", "cell:13");
  play.Step(10);
  EXPECT_EQ(play.State()["board"]["cells"][13]["gear"]["value"], 2);
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowShapeTest,
                         ::testing::Values(WindowShape{"9x16", 540, 960}, WindowShape{"3x4", 720, 960},
                                           WindowShape{"1x1", 720, 720}, WindowShape{"4x3", 960, 720},
                                           WindowShape{"16x9", 1280, 720}, WindowShape{"20x9", 1600, 720},
                                           WindowShape{"9x20", 432, 960}),
                         [](const auto& info) { return std::string("Shape") + info.param.name; });

// A window resized in the middle of a level goes on playing at the new shape.
TEST_F(InterfaceScreenshotTest, AResizedWindowKeepsPlaying) {
  PlayedLevel play;
  play.Launch();
  play.Tap("buy");
  play.SetWindowSize(1280, 720);
  play.Step(3);
  play.Drag("bottom:0", "cell:13");
  play.Tap("buy");
  play.SetWindowSize(600, 1400);
  play.Step(3);
  play.Drag("bottom:0", "cell:13");
  play.Step(10);
  EXPECT_EQ(play.State()["board"]["cells"][13]["gear"]["value"], 2);
}

// A control whose centre the screen does not show cannot be tapped, as a real
// finger could not: here the layout is stretched over a landscape window.
TEST_F(InterfaceScreenshotTest, AControlOffTheScreenIsRefused) {
  PlayedLevel play;
  play.SetWindowSize(1280, 720);
  play.Launch();
  engine::Screen::Of(play.Engine()).SetLayoutAspect(0.0f);
  play.Step(2);
  const nlohmann::json answer = play.TryTap("buy");
  EXPECT_FALSE(answer["ok"].get<bool>());
  EXPECT_EQ(answer["error"], "target 'buy' is off the screen");
  EXPECT_TRUE(play.State()["board"]["bottom"][0]["gear"].is_null());
}

// Scenery never covers a panel: at the gear store, the hero and the store's
// chest stand behind the store, and each offer's price badge shows whole, at
// the phone's size and at twice it.
TEST_F(InterfaceScreenshotTest, TheGearStoresPricesShowWhole) {
  for (const auto& [width, height] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
    PlayedLevel play;
    play.SetWindowSize(width, height);
    play.Launch();
    for (int wave = 0; wave < 3; ++wave) {
      play.ClearWaveToChest();
      if (wave < 2) {
        play.Tap("card:0");
        play.StepSeconds(0.7);
        play.Level().FinishMove();
      }
    }
    play.StepSeconds(0.5);
    ASSERT_TRUE(play.State()["ui"]["panels"]["store"].get<bool>());
    const std::filesystem::path file = files_ / ("store_" + std::to_string(width) + ".png");
    play.AskOk(R"({"cmd":"screenshot","file":")" + file.string() + "\"}");
    const auto shot = engine::Sprite::LoadPng(file.string());
    ASSERT_TRUE(shot);
    engine::Camera& camera = *engine::Camera::Main();
    const std::vector<Slot*> offers = play.Board().GearStoreSlots();
    ASSERT_EQ(offers.size(), 3u);
    for (size_t i = 0; i < offers.size(); ++i) {
      engine::SpriteRenderer& badge = *offers[i]->CoinBackground();
      // The badge is 2 x 0.6 units; its inner part, clear of the edge's smoothing.
      const engine::Vector3 a = camera.WorldToScreenPoint(badge.transform().TransformPoint({-0.9f, 0.25f, 0}));
      const engine::Vector3 b = camera.WorldToScreenPoint(badge.transform().TransformPoint({0.9f, -0.25f, 0}));
      int badgePixels = 0, total = 0;
      for (int y = static_cast<int>(std::min(a.y, b.y)); y < static_cast<int>(std::max(a.y, b.y)); ++y)
        for (int x = static_cast<int>(std::min(a.x, b.x)); x < static_cast<int>(std::max(a.x, b.x)); ++x) {
          const uint32_t p = shot->pixels[static_cast<size_t>(y) * static_cast<size_t>(shot->width) +
                                          static_cast<size_t>(x)];
          const int r = static_cast<int>(p & 0xFFu), g = static_cast<int>((p >> 8) & 0xFFu),
                    bl = static_cast<int>((p >> 16) & 0xFFu);
          // The badge's gold, the dark brown of the price written on it, or a
          // blend of the two at the letters' edges.
          const float t = std::clamp((static_cast<float>(r) - 38.0f) / 204.0f, 0.0f, 1.0f);
          const bool onBadge = std::abs(static_cast<float>(g) - (25.0f + t * 166.0f)) < 28.0f &&
                               std::abs(static_cast<float>(bl) - (13.0f + t * 38.0f)) < 28.0f;
          badgePixels += onBadge;
          ++total;
        }
      ASSERT_GT(total, 100);
      EXPECT_GT(static_cast<double>(badgePixels) / total, 0.97)
          << "the price of offer " << i << " is covered at " << width << "x" << height;
    }
  }
}

}  // namespace
