/*
 * Gives a root object a plain enemy look from two child sprites, a rectangular body and a round
 * head in a darker shade, and tags the root "Enemy". Sizes and offsets are fractions of the
 * height, so the figure keeps its proportions at any scale.
 */
#include <cmath>

#include "engine/core.hpp"
#include "engine/render.hpp"
#include "level/templates/enemy_templates.hpp"

namespace content {

void BuildEnemyFigure(engine::SceneObject& root, float height, const engine::Color& colour) {
  constexpr float kPixelsPerUnit = 20.0f;
  engine::Engine& e = root.engine();
  auto& body = e.CreateObject("Body", &root.transform());
  body.transform().SetLocalPosition({0, height * 0.35f, 0});
  // At height 1 the body is 10 by 14 pixels, which at 20 pixels a unit shows as 0.5 by 0.7 units.
  auto bodySprite = engine::Sprite::Solid("enemy body", static_cast<int>(std::lround(height * 0.5f * kPixelsPerUnit)),
                                          static_cast<int>(std::lround(height * 0.7f * kPixelsPerUnit)), colour);
  bodySprite->pixelsPerUnit = kPixelsPerUnit;
  body.AddComponent<engine::SpriteRenderer>(bodySprite)->sortingOrder = 10;
  auto& head = e.CreateObject("Head", &root.transform());
  head.transform().SetLocalPosition({0, height * 0.85f, 0});
  auto headSprite = engine::Sprite::Circle("enemy head", static_cast<int>(std::lround(height * 0.35f * kPixelsPerUnit)),
                                           {colour.r * 0.8f, colour.g * 0.8f, colour.b * 0.8f, 1});
  headSprite->pixelsPerUnit = kPixelsPerUnit;
  head.AddComponent<engine::SpriteRenderer>(headSprite)->sortingOrder = 11;
  root.SetTag("Enemy");
}

}  // namespace content
