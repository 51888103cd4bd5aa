#pragma once
// The battlefield's scenery: pictures of content/art/scenery/, rendered at build
// time for each screen height the game is made for, and the layers behind the
// fighters that scroll slower than the ground while the scenery moves between
// waves, the farther the slower.

#include <memory>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/render.hpp"
#include "engine/scene_object.hpp"

namespace content {

// One scenery picture in each of its rendered sizes, smallest first; each drawn
// at the same size in the world.
struct SceneryPicture {
  struct Size {
    int screenHeight;  // the screen it is rendered for, pixel for pixel
    std::shared_ptr<engine::Sprite> sprite;
  };
  std::vector<Size> sizes;

  // content/art/scenery/<name>.svg. With `exactWidth` (world units) above 0 the
  // picture is drawn exactly that wide, so that tiles laid end to end meet
  // without a seam; `pivot` is the point of the picture at its object's place.
  static SceneryPicture Load(const std::string& name, float exactWidth = 0.0f,
                             engine::Vector2 pivot = {0.5f, 0.5f});
  // The size to draw on a screen this many pixels high: the smallest that is
  // not stretched there, or the largest there is.
  const std::shared_ptr<engine::Sprite>& For(int screenHeight) const;
};

// Keeps every scenery renderer on the picture rendered for the screen's size,
// also when the window changes size.
class CrispScenery : public engine::Component {
 public:
  // Draws `picture` with `renderer`, in the size for the current screen.
  void Add(engine::SpriteRenderer& renderer, SceneryPicture picture);
  void OnLateFrame() override;
  // The renderers it keeps on the right size.
  std::vector<engine::SpriteRenderer*> Renderers() const;

 private:
  struct Entry {
    engine::Ref<engine::SpriteRenderer> renderer;
    SceneryPicture picture;
  };
  void Choose(Entry& entry) const;
  std::vector<Entry> entries_;
  int screenHeight_ = 0;
};

// Layers of tiles that follow the ground's scroll by a share of it: the ground
// pieces leap-frog (one jumps two lengths ahead when it has gone by), which the
// layers do not see; they wrap their own tiles round.
class ParallaxScenery : public engine::Component {
 public:
  // `ground` is one of the two ground pieces, `pieceLength` the length of each.
  ParallaxScenery(engine::SceneObject& ground, float pieceLength);
  // A layer of tiles `tileWidth` wide, moving `share` of the ground's distance.
  void AddLayer(float share, float tileWidth, std::vector<engine::SceneObject*> tiles);
  void OnLateFrame() override;
  // How far the ground has gone since the level began (negative: to the left).
  float Travelled() const { return travelled_; }

 private:
  struct Layer {
    float share;
    float tileWidth;
    std::vector<engine::Ref<engine::SceneObject>> tiles;
  };
  void Place(const Layer& layer) const;
  engine::Ref<engine::SceneObject> ground_;
  float pieceLength_;
  float lastX_;
  float travelled_ = 0.0f;
  std::vector<Layer> layers_;
};

}  // namespace content
