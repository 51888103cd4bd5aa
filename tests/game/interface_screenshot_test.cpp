// The look of the game at its main moments, drawn offscreen at 540 x 960 and
// compared with the reference pictures in tests/reference/, so that a change to
// the look is a visible difference in review rather than a silent one.
//
// After a deliberate change of the look, write the new references with
//   GEARSIEGE_UPDATE_REFERENCES=1 build/bin/gearsiege_tests --gtest_filter='InterfaceScreenshotTest.*'
// and look at every picture before committing it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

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
  void ExpectLooksLikeReference(PlayedLevel& play, const std::string& name) {
    const std::filesystem::path reference = std::filesystem::path(GEARSIEGE_REFERENCE_DIR) / (name + ".png");
    const std::filesystem::path drawn = files_ / (name + ".png");
    play.AskOk(R"({"cmd":"screenshot","file":")" + drawn.string() + "\"}");
    if (std::getenv("GEARSIEGE_UPDATE_REFERENCES")) {
      std::filesystem::create_directories(reference.parent_path());
      std::filesystem::copy_file(drawn, reference, std::filesystem::copy_options::overwrite_existing);
      return;
    }
    const auto expected = engine::Sprite::LoadPng(reference.string());
    const auto actual = engine::Sprite::LoadPng(drawn.string());
    ASSERT_TRUE(expected) << "no reference picture " << reference;
    ASSERT_TRUE(actual);
    ASSERT_EQ(actual->width, expected->width);
    ASSERT_EQ(actual->height, expected->height);
    const Difference d = Compare(*actual, *expected);
    // Small differences of anti-aliasing and font rendering pass; a moved,
    // recoloured or missing element does not.
    const bool same = d.meanChannel < 2.0 && d.strongShare < 0.004;
    if (!same) {
      const std::filesystem::path kept = std::filesystem::temp_directory_path() / ("gearsiege-" + name + ".png");
      std::filesystem::copy_file(drawn, kept, std::filesystem::copy_options::overwrite_existing);
      ADD_FAILURE() << name << " differs from its reference: mean channel difference " << d.meanChannel
                    << ", share of strongly differing pixels " << d.strongShare << "; drawn frame kept as " << kept;
    }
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

}  // namespace
