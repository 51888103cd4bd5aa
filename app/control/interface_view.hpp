#pragma once
// How the control interface finds the interface's controls and shown cards in
// the live scene: through UIManager's fields and the panels' own children.

#include <string>
#include <vector>

#include "Concretes/RoguelikeCard.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"

namespace control {

// The button a tap target names, or null when the scene has none (shown or not).
engine::Button* FindTargetButton(engine::Engine& engine, const std::string& target);

// The cards a chest offers now (shown in the card panel), left to right.
std::vector<RoguelikeCard*> OfferedCards(engine::Engine& engine);

// A descendant of `root` (itself included) with this name, or null.
engine::SceneObject* FindInTree(engine::SceneObject& root, const std::string& name);

}  // namespace control
