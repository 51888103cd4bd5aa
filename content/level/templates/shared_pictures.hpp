#pragma once
// Pictures drawn in code that every copy of a template shows alike (a health
// bar, a glow, a gear's badge): made once for each look and shared by all the
// copies, so a spawn paints no pixels and the renderer keeps one picture.

#include <memory>
#include <string>

#include "engine/render.hpp"

namespace content::pictures {

std::shared_ptr<engine::Sprite> Solid(const std::string& name, int width, int height, const engine::Color& colour,
                                      float pixelsPerUnit);
std::shared_ptr<engine::Sprite> Circle(const std::string& name, int diameter, const engine::Color& colour,
                                       float pixelsPerUnit);

}  // namespace content::pictures
