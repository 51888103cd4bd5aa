/*
 * Builds canvases, anchored elements, pictures, labels and captioned buttons out of engine objects
 * and components. Elements nest by passing one object's transform as the parent of the next.
 * CaptionedButton chains the others: one Element carries the Art picture and the button, and a
 * child Element carries the Text. The sprite cache inside Art is the only state kept between
 * calls.
 */
#include "interface/ui_kit.hpp"

#include <map>

#include "engine/log.hpp"

namespace content::ui_kit {

std::shared_ptr<engine::Sprite> Art(const std::string& name) {
  static std::map<std::string, std::shared_ptr<engine::Sprite>> loaded;
  // A new name gets a null entry here, which the load below fills in place through the reference.
  // If the load gives null, the next call for that name tries again.
  auto& sprite = loaded[name];
  // Decoded when first drawn: headless runs decode none.
  if (!sprite) sprite = engine::Sprite::OpenPng(std::string(GEARSIEGE_ART_DIR) + "/" + name + ".png");
  return sprite;
}

engine::SceneObject& CreateCanvas(engine::Engine& e, const std::string& name, int sortOrder) {
  auto& o = e.CreateObject(name);
  o.AddComponent<engine::RectTransform>();
  o.AddComponent<engine::Canvas>()->sortOrder = sortOrder;
  return o;
}

engine::SceneObject& Element(engine::Engine& e, const std::string& name, engine::Transform& parent,
                             engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                             engine::Vector2 pivot) {
  auto& o = e.CreateObject(name, &parent);
  // Both anchors are one point, so the size does not stretch with the parent.
  o.AddComponent<engine::RectTransform>()->Place(anchor, anchor, pivot, position, size);
  return o;
}

engine::SceneObject& Stretched(engine::Engine& e, const std::string& name, engine::Transform& parent) {
  auto& o = e.CreateObject(name, &parent);
  o.AddComponent<engine::RectTransform>()->Place({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  return o;
}

engine::Image& Picture(engine::SceneObject& o, std::shared_ptr<engine::Sprite> sprite, engine::Color colour) {
  auto& image = *o.AddComponent<engine::Image>(std::move(sprite), colour);
  image.raycastTarget = false;
  return image;
}

engine::TextLabel& Text(engine::SceneObject& o, std::string text, float size, engine::Color colour,
                        engine::TextAlignment alignment) {
  auto& label = *o.AddComponent<engine::TextLabel>(std::move(text), size, colour);
  label.alignment = alignment;
  return label;
}

engine::Button& CaptionedButton(engine::Engine& e, const std::string& name, engine::Transform& parent,
                                engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                                const std::string& art, const std::string& caption, float captionSize,
                                std::function<void()> onClick) {
  auto& o = Element(e, name, parent, anchor, position, size);
  // Added directly, since Picture would turn off raycastTarget.
  o.AddComponent<engine::Image>(Art(art));
  auto& button = *o.AddComponent<engine::Button>();
  button.AddListener(std::move(onClick));
  // On a button 100 high the caption's box is 70 high and raised by 4, so it spans 19 to 89 from
  // the bottom.
  if (!caption.empty()) {
    // The caption sits on the face, above the button's lower edge.
    auto& label = Element(e, "Caption", o.transform(), {0.5f, 0.5f}, {0, size.y * 0.04f}, {size.x, size.y * 0.7f});
    Text(label, caption, captionSize);
  }
  return button;
}

}  // namespace content::ui_kit
