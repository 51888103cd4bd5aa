/*
 * Keeps one sprite for each distinct look in a static map. Solid and Circle both go through
 * Shared, which returns the stored sprite or paints and stores a new one. Callers hold the same
 * object, so changing a returned sprite changes it for everyone.
 */
#include "level/templates/shared_pictures.hpp"

#include <map>
#include <tuple>

namespace content::pictures {

namespace {

enum class Shape { Solid, Circle };

// Everything that makes a picture look as it does (the colour exactly as
// given); copies asking for the same get the same one.
using Look = std::tuple<Shape, std::string, int, int, float, float, float, float, float>;

std::shared_ptr<engine::Sprite> Shared(Shape shape, const std::string& name, int width, int height,
                                       const engine::Color& colour, float pixelsPerUnit) {
  static std::map<Look, std::shared_ptr<engine::Sprite>> made;
  // Indexing inserts a null pointer for a new look; the reference then fills that entry in place.
  auto& sprite = made[{shape, name, width, height, colour.r, colour.g, colour.b, colour.a, pixelsPerUnit}];
  if (sprite) return sprite;
  // A circle takes only the width, which Circle passes for both sides.
  sprite = shape == Shape::Solid ? engine::Sprite::Solid(name, width, height, colour)
                                 : engine::Sprite::Circle(name, width, colour);
  sprite->pixelsPerUnit = pixelsPerUnit;
  return sprite;
}

}  // namespace

std::shared_ptr<engine::Sprite> Solid(const std::string& name, int width, int height, const engine::Color& colour,
                                      float pixelsPerUnit) {
  return Shared(Shape::Solid, name, width, height, colour, pixelsPerUnit);
}

std::shared_ptr<engine::Sprite> Circle(const std::string& name, int diameter, const engine::Color& colour,
                                       float pixelsPerUnit) {
  return Shared(Shape::Circle, name, diameter, diameter, colour, pixelsPerUnit);
}

}  // namespace content::pictures
