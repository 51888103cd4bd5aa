#pragma once
// Small components with the accessors the interface and render components
// offer, so the tween builders can be tried without them.

#include <map>
#include <string>
#include <string_view>

#include "engine/core.hpp"

namespace tween_fixtures {

class Image : public engine::Component {
 public:
  float FillAmount() const { return fill_; }
  void SetFillAmount(float v) { fill_ = v; }

 private:
  float fill_ = 0.0f;
};

class Sprite : public engine::Component {
 public:
  engine::Color GetColor() const { return color_; }
  void SetColor(const engine::Color& c) { color_ = c; }

 private:
  engine::Color color_ = engine::Color::White();
};

class Material {
 public:
  float GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
  }
  void SetFloat(std::string_view name, float v) { floats_.insert_or_assign(std::string(name), v); }

 private:
  std::map<std::string, float, std::less<>> floats_;
};

class Renderer : public engine::Component {
 public:
  Material& GetMaterial() { return own_; }
  Material& SharedMaterial() { return shared_; }

 private:
  Material own_;
  Material shared_;
};

}  // namespace tween_fixtures
