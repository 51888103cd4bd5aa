/*
 * Loads scenery pictures in up to two pixel sizes, keeps each renderer on the size that suits the
 * screen, and moves background tiles by a share of the ground's scroll. CrispScenery picks a size
 * when a renderer is added, and again when a late frame finds a new screen height. ParallaxScenery
 * adds each frame's ground step to one running total and places the tiles from that total, not
 * from their last positions.
 */
#include "level/scenery.hpp"

#include <cmath>

#include "engine/camera.hpp"
#include "engine/engine.hpp"
#include "interface/ui_kit.hpp"
#include "level/level_layout.hpp"

namespace content {

static_assert(GEARSIEGE_VIEW_HEIGHT == 2.0f * level_layout::kCameraHalfHeight,
              "the scenery is rendered for the camera's view (content/art/CMakeLists.txt)");

SceneryPicture SceneryPicture::Load(const std::string& name, float exactWidth, engine::Vector2 pivot) {
  SceneryPicture picture;
  // Keep the smaller screen first: For takes the first size that is tall enough.
  const std::pair<int, const char*> rendered[] = {{GEARSIEGE_SCENERY_SMALL_SCREEN, ""},
                                                  {GEARSIEGE_SCENERY_LARGE_SCREEN, "@2x"}};
  for (const auto& [screenHeight, suffix] : rendered) {
    std::shared_ptr<engine::Sprite> sprite = ui_kit::Art(name + suffix);
    // A size without a sprite is skipped, so sizes can end up with one entry or none.
    if (!sprite) continue;
    // A unit is this many pixels on that screen; an exact width corrects the
    // rendered width's rounding.
    sprite->pixelsPerUnit = exactWidth > 0.0f ? static_cast<float>(sprite->width) / exactWidth
                                              : static_cast<float>(screenHeight) / GEARSIEGE_VIEW_HEIGHT;
    sprite->pivot = pivot;
    picture.sizes.push_back({screenHeight, std::move(sprite)});
  }
  return picture;
}

const std::shared_ptr<engine::Sprite>& SceneryPicture::For(int screenHeight) const {
  // For returns a reference, so the empty result needs static storage to outlive the call.
  static const std::shared_ptr<engine::Sprite> kNone;
  if (sizes.empty()) return kNone;
  for (const Size& size : sizes)
    if (size.screenHeight >= screenHeight) return size.sprite;
  return sizes.back().sprite;
}

void CrispScenery::Add(engine::SpriteRenderer& renderer, SceneryPicture picture) {
  entries_.push_back({&renderer, std::move(picture)});
  screenHeight_ = engine::Screen::Of(engine()).Height();
  Choose(entries_.back());
}

void CrispScenery::Choose(Entry& entry) const {
  if (engine::SpriteRenderer* renderer = entry.renderer.Get()) renderer->sprite = entry.picture.For(screenHeight_);
}

void CrispScenery::OnLateFrame() {
  const int height = engine::Screen::Of(engine()).Height();
  if (height == screenHeight_) return;
  screenHeight_ = height;
  for (Entry& entry : entries_) Choose(entry);
}

std::vector<engine::SpriteRenderer*> CrispScenery::Renderers() const {
  std::vector<engine::SpriteRenderer*> renderers;
  for (const Entry& entry : entries_)
    if (engine::SpriteRenderer* renderer = entry.renderer.Get()) renderers.push_back(renderer);
  return renderers;
}

ParallaxScenery::ParallaxScenery(engine::SceneObject& ground, float pieceLength)
    : ground_(&ground), pieceLength_(pieceLength), lastX_(ground.transform().Position().x) {}

void ParallaxScenery::AddLayer(float share, float tileWidth, std::vector<engine::SceneObject*> tiles) {
  Layer layer{share, tileWidth, {}};
  for (engine::SceneObject* tile : tiles) layer.tiles.emplace_back(tile);
  layers_.push_back(std::move(layer));
  // Placed from the distance travelled so far, so a layer added late still lines up.
  Place(layers_.back());
}

void ParallaxScenery::OnLateFrame() {
  engine::SceneObject* ground = ground_.Get();
  if (!ground) return;
  const float x = ground->transform().Position().x;
  // A frame's scroll is a small step; the leap-frog's jump of two lengths is not scroll.
  float step = x - lastX_;
  // With pieces 20 long, a jump of +40 during a scroll of -0.1 reads as 39.9, and taking off 40
  // leaves -0.1. This holds only while a real step stays shorter than one piece.
  if (step > pieceLength_) step -= 2.0f * pieceLength_;
  if (step < -pieceLength_) step += 2.0f * pieceLength_;
  lastX_ = x;
  if (step == 0.0f) return;
  travelled_ += step;
  for (const Layer& layer : layers_) Place(layer);
}

void ParallaxScenery::Place(const Layer& layer) const {
  // The middle tile stays within half a tile of the centre, one more on each side.
  const float w = layer.tileWidth;
  // fmod keeps the sign of the distance, so the result lies between -w and w and the next two
  // lines fold it to within half a tile. With w = 10, 7 becomes -3 and -7 becomes 3.
  float offset = std::fmod(travelled_ * layer.share, w);
  if (offset > 0.5f * w) offset -= w;
  if (offset < -0.5f * w) offset += w;
  // Centres the row on the offset: three tiles 10 wide at offset -3 stand at -13, -3 and 7.
  const float first = offset - 0.5f * static_cast<float>(layer.tiles.size() - 1) * w;
  for (size_t i = 0; i < layer.tiles.size(); ++i) {
    engine::SceneObject* tile = layer.tiles[i].Get();
    if (!tile) continue;
    engine::Vector3 at = tile->transform().LocalPosition();
    at.x = first + static_cast<float>(i) * w;
    tile->transform().SetLocalPosition(at);
  }
}

}  // namespace content
