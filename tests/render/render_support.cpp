/*
 * Turns a rendered frame into a sprite in memory and judges it against a stored picture. The frame
 * makes a round trip through a temporary PNG, so both sides of a comparison come from the same
 * loader. When too many pixels differ, the drawn frame is written to the kept-files folder for
 * inspection by eye.
 */
#include "render/render_support.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "support/temp_folder.hpp"

namespace render_test {

namespace fs = std::filesystem;

std::shared_ptr<engine::Sprite> OffscreenEngine::Shot(const std::string& name) {
  engine.Step(1.0 / 60.0);
  const fs::path path = testing_support::KeptFilesFolder() / (name + ".png");
  // A null result means that the frame could not be saved or read back, so callers check it before
  // use.
  if (!backend->SaveScreenshot(path.string())) return nullptr;
  auto shot = engine::Sprite::LoadPng(path.string());
  fs::remove(path);
  return shot;
}

::testing::AssertionResult MatchesReference(const engine::Sprite& shot, const std::string& name, int tolerance,
                                            double allowedShare) {
  const fs::path reference = fs::path(GEARSIEGE_SOURCE_DIR) / "tests" / "render" / "reference" / (name + ".png");
  const char* update = std::getenv("GEARSIEGE_UPDATE_REFERENCES");
  // Only the exact value "1" rewrites the reference; the comparison is then skipped and the result
  // is a success.
  if (update && std::string(update) == "1") {
    engine::Sprite::SavePng(reference.string(), shot.width, shot.height, shot.pixels);
    return ::testing::AssertionSuccess() << "wrote " << reference;
  }
  auto expected = engine::Sprite::LoadPng(reference.string());
  if (!expected) return ::testing::AssertionFailure() << "no reference " << reference;
  // Equal sizes are required first, because the loop below uses one index for both pixel arrays.
  if (expected->width != shot.width || expected->height != shot.height)
    return ::testing::AssertionFailure() << "size " << shot.width << "x" << shot.height << ", reference "
                                         << expected->width << "x" << expected->height;
  size_t differing = 0;
  for (size_t i = 0; i < shot.pixels.size(); ++i) {
    const uint32_t a = shot.pixels[i], b = expected->pixels[i];
    // Only the low three bytes are compared; the top byte is ignored. The break counts a pixel
    // once however many channels are off.
    for (int k = 0; k < 3; ++k) {
      const int ca = static_cast<int>((a >> (8 * k)) & 0xffu), cb = static_cast<int>((b >> (8 * k)) & 0xffu);
      if (std::abs(ca - cb) > tolerance) {
        ++differing;
        break;
      }
    }
  }
  const double share = static_cast<double>(differing) / static_cast<double>(shot.pixels.size());
  // A share equal to the limit still passes: at 540 x 960 and 0.01, 5184 differing pixels are
  // accepted and 5185 are not.
  if (share > allowedShare) {
    const fs::path actual = testing_support::KeptFilesFolder() / (name + "-actual.png");
    engine::Sprite::SavePng(actual.string(), shot.width, shot.height, shot.pixels);
    return ::testing::AssertionFailure() << share * 100 << "% of the pixels differ from " << reference
                                         << " (what was drawn: " << actual << ")";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace render_test
