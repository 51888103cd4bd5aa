#pragma once
// The player character's template: the hero soldier with its throwing hand.

#include "engine/engine.hpp"

namespace content {

engine::Template PlayerTemplate();

}  // namespace content
