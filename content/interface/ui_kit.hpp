#pragma once
// Small builders for the screen interface of both scenes: the rendered pictures
// of content/art, and elements placed on a canvas in reference units
// (1080 x 1920, y up, as the anchors read).

#include <functional>
#include <memory>
#include <string>

#include "engine/engine.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"

namespace content::ui_kit {

// The interface's colours.
namespace colours {
inline const engine::Color kText{1.0f, 1.0f, 1.0f, 1.0f};
inline const engine::Color kInk{0.137f, 0.114f, 0.208f, 1.0f};      // outlines, text on light faces
inline const engine::Color kGold{1.0f, 0.84f, 0.37f, 1.0f};
inline const engine::Color kShade{0.05f, 0.06f, 0.12f, 0.72f};     // behind a modal panel
inline const engine::Color kBarBack{0.07f, 0.08f, 0.16f, 1.0f};
inline const engine::Color kBarFill{0.29f, 0.76f, 0.35f, 1.0f};
}  // namespace colours

// A picture rendered from content/art/<name>.svg; the same picture for every
// caller. Null (and a log line) when the build has not rendered it.
std::shared_ptr<engine::Sprite> Art(const std::string& name);

// A screen canvas at the reference resolution.
engine::SceneObject& CreateCanvas(engine::Engine& e, const std::string& name, int sortOrder);

// An element anchored at `anchor` of its parent, its pivot at its centre unless given.
engine::SceneObject& Element(engine::Engine& e, const std::string& name, engine::Transform& parent,
                             engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                             engine::Vector2 pivot = {0.5f, 0.5f});
// An element that covers its parent.
engine::SceneObject& Stretched(engine::Engine& e, const std::string& name, engine::Transform& parent);

// A picture that lets presses through to what is under it.
engine::Image& Picture(engine::SceneObject& o, std::shared_ptr<engine::Sprite> sprite,
                       engine::Color colour = engine::Color::White());
engine::TextLabel& Text(engine::SceneObject& o, std::string text, float size,
                        engine::Color colour = colours::kText,
                        engine::TextAlignment alignment = engine::TextAlignment::Center);
// A pressable picture with a caption; `onClick` runs on each click.
engine::Button& CaptionedButton(engine::Engine& e, const std::string& name, engine::Transform& parent,
                                engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                                const std::string& art, const std::string& caption, float captionSize,
                                std::function<void()> onClick);

}  // namespace content::ui_kit
