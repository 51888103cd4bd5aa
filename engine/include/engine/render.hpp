#pragma once
// Things that are drawn: materials, meshes, sprites, and the components that
// hold what a back end draws (mesh and sprite renderers, 3D text, particles).
// Components hold state only; drawing is the back end's business.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

// The name of a material's float property, interned: made once from its name
// (the one table of names is the process's), then compared and looked up as a
// number, so that a tween or the draw list reading it every frame compares no
// strings.
//
//   static const engine::MaterialProperty kGlow("_Glow");
//   renderer.GetMaterial().SetFloat(kGlow, 0.5f);
class MaterialProperty {
 public:
  explicit MaterialProperty(std::string_view name);
  // The property of that name if one has been made, without making one.
  static std::optional<MaterialProperty> Find(std::string_view name);
  const std::string& Name() const;
  uint32_t Id() const { return id_; }
  friend bool operator==(MaterialProperty a, MaterialProperty b) { return a.id_ == b.id_; }

 private:
  MaterialProperty() = default;
  uint32_t id_ = 0;
};

// A colour and named float properties. Shared between renderers unless a
// renderer asks for its own instance.
class Material {
 public:
  Material() = default;
  explicit Material(Color color, std::string name = "Material") : name_(std::move(name)), color_(color) {}

  const std::string& Name() const { return name_; }
  Color GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color; }
  // 0 for a property never set.
  float GetFloat(MaterialProperty property) const {
    for (const auto& [id, value] : floats_)
      if (id == property.Id()) return value;
    return 0.0f;
  }
  void SetFloat(MaterialProperty property, float value);
  bool HasFloat(MaterialProperty property) const;
  // By name: the same, through the name's interned property.
  float GetFloat(std::string_view property) const;
  void SetFloat(std::string_view property, float value);
  bool HasFloat(std::string_view property) const;

 private:
  std::string name_ = "Material";
  Color color_ = Color::White();
  std::vector<std::pair<uint32_t, float>> floats_;  // by property id
};

// Triangles with per-vertex normals, in the object's local space.
struct Mesh {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<uint32_t> indices;
  // A closed solid, its faces wound counter-clockwise seen from outside: its
  // back faces are never seen, so they are not drawn. Open meshes show both sides.
  bool closed = false;

  // A gear lying in the local x-z plane with its axle along local y: `teeth`
  // teeth reaching `outerRadius`, a body of `rootRadius`, and a raised hub.
  static std::shared_ptr<const Mesh> Gear(int teeth, float outerRadius, float rootRadius,
                                          float thickness, float hubRadius);
  // Axis along local y.
  static std::shared_ptr<const Mesh> Cylinder(float radius, float height, int segments = 24);
  static std::shared_ptr<const Mesh> Box(const Vector3& size);
  // In the local x-y plane, facing -z.
  static std::shared_ptr<const Mesh> Quad(float width, float height);
};

// An RGBA picture with its placement in world units.
struct Sprite {
  // Tells pictures apart for as long as the process runs (back ends cache by it).
  uint64_t id = NextId();
  std::string name;
  int width = 0;
  int height = 0;
  // 0xAABBGGRR per pixel (R in the lowest byte), rows top first. Empty until
  // decoded for a picture opened with OpenPng: read them through Pixels().
  mutable std::vector<uint32_t> pixels;
  float pixelsPerUnit = 100.0f;
  Vector2 pivot{0.5f, 0.5f};     // 0..1 of the picture, (0, 0) its top-left corner

  static uint64_t NextId();
  static uint32_t Pack(const Color& c);
  static Color Unpack(uint32_t rgba);
  // The pixels, decoded now for a picture opened with OpenPng and not drawn
  // before (empty, with a log line, when the file cannot be decoded).
  const std::vector<uint32_t>& Pixels() const;
  bool Decoded() const { return undecodedPath_.empty(); }
  // Lets the decoded pixels go when the picture can be decoded again from its
  // file (opened with OpenPng or LoadPng): the next Pixels() reads the file
  // again. For a renderer that keeps its own copy. Pictures made in code keep
  // theirs.
  void LetPixelsGo() const;
  Color PixelAt(int x, int y) const { return Unpack(Pixels()[static_cast<size_t>(y * width + x)]); }

  static std::shared_ptr<Sprite> Solid(std::string name, int width, int height, const Color& color);
  static std::shared_ptr<Sprite> Circle(std::string name, int diameter, const Color& color);
  // Each pixel from a function of (x, y) in [0, 1] across the picture.
  static std::shared_ptr<Sprite> FromFunction(std::string name, int width, int height,
                                              const std::function<Color(float, float)>& shade);
  // Loads a PNG file; null (and a log line) when it cannot be read.
  static std::shared_ptr<Sprite> LoadPng(const std::string& path, float pixelsPerUnit = 100.0f);
  // Reads a PNG file's size now and decodes its pixels when something first
  // draws it, so that a run which never draws decodes none; null (and a log
  // line) when the file is not a picture.
  static std::shared_ptr<Sprite> OpenPng(const std::string& path, float pixelsPerUnit = 100.0f);
  // Writes RGBA pixels as a PNG file.
  static bool SavePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

 private:
  // Where a picture opened with OpenPng is still to be decoded from.
  mutable std::string undecodedPath_;
  // The file it was opened from, for decoding it again.
  std::string sourcePath_;
  static bool DecodePng(const std::string& path, int width, int height, std::vector<uint32_t>& pixels);
};

// Shared part of renderers: a visible flag (the component's enabled flag) and a material.
class Renderer : public Component {
 public:
  Renderer() { receivesFrameCalls_ = false; }
  // The renderer's own material, copied from the shared one on first access;
  // changing it affects this renderer only.
  Material& GetMaterial();
  // The material the renderer draws with (its own instance once it has one).
  Material& SharedMaterial() const { return *material_; }
  // Draws with `material`, shared with whoever else holds it.
  void SetMaterial(std::shared_ptr<Material> material);
  bool HasOwnMaterial() const { return ownsMaterial_; }
  // Blended things (sprites, see-through meshes) draw by sorting layer, then
  // order, then from far to near; opaque meshes need neither (depth buffer).
  int sortingLayer = 0;
  int sortingOrder = 0;

  void OnEnabled() override;
  void OnDisabled() override;

 protected:
  explicit Renderer(std::shared_ptr<Material> material) : material_(std::move(material)) {
    receivesFrameCalls_ = false;
  }

 private:
  std::shared_ptr<Material> material_ = std::make_shared<Material>();
  bool ownsMaterial_ = false;
  size_t drawnSlot_ = SIZE_MAX;  // where the render registry lists it while enabled
};

class MeshRenderer : public Renderer {
 public:
  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<const Mesh> mesh, std::shared_ptr<Material> material)
      : Renderer(std::move(material)), mesh(std::move(mesh)) {}
  std::shared_ptr<const Mesh> mesh;
};

// The float property a sprite's material uses to tint it toward white (0: normal
// look); the sprite shader blends each pixel's colour toward white by it, keeping its alpha.
inline constexpr std::string_view kHitEffectBlend = "_HitEffectBlend";
inline const MaterialProperty& HitEffectBlend() {
  static const MaterialProperty property(kHitEffectBlend);
  return property;
}

class SpriteRenderer : public Renderer {
 public:
  SpriteRenderer();
  explicit SpriteRenderer(std::shared_ptr<Sprite> sprite, Color color = Color::White());
  std::shared_ptr<Sprite> sprite;
  bool flipX = false;
  Color GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color; }
  // A pose drawn on top of the transform (the sprite animation's procedural
  // poses write it): an offset in local units, a turn about local z in
  // degrees, a scale. The transform itself is left alone.
  Vector3 poseOffset{0, 0, 0};
  float poseAngle = 0.0f;
  Vector2 poseScale{1, 1};
  // The colour a pixel of `base` colour is drawn with: tinted by the renderer's
  // and the material's colours and, with `flash`, blended toward white by the
  // material's hit-effect float.
  Color Shade(const Color& base, bool flash = true) const;

 private:
  Color color_ = Color::White();
};

enum class TextAlignment {
  TopLeft, Top, TopRight,
  Left, Center, Right,
  BottomLeft, Bottom, BottomRight,
};

// Text standing in the 3D world, facing the camera, drawn a little toward the
// camera (half its line height) so that a label in a gear's hub is not cut by it.
class TextLabel3D : public Component {
 public:
  TextLabel3D() { receivesFrameCalls_ = false; }
  explicit TextLabel3D(std::string text, float size = 0.5f, Color color = Color::White())
      : text(std::move(text)), size(size), color_(color) {
    receivesFrameCalls_ = false;
  }
  std::string text;
  float size = 0.5f;  // line height in world units
  TextAlignment alignment = TextAlignment::Center;
  int sortingLayer = 0;
  int sortingOrder = 10;
  // A ring drawn round the letters (none while its alpha is 0), so the text reads
  // over any background; its width is a share of the line height. It fades with the text.
  Color outline{0, 0, 0, 0};
  float outlineWidth = 0.07f;
  Color GetColor() const { return color_; }
  void OnEnabled() override;
  void OnDisabled() override;
  void SetColor(const Color& color) { color_ = color; }

 private:
  Color color_ = Color::White();
  size_t drawnSlot_ = SIZE_MAX;  // where the render registry lists it while enabled
};

// A short burst of small particles thrown out from the object's position.
class ParticleEffect : public Component {
 public:
  struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age;
    float lifetime;
  };

  int count = 16;
  float lifetime = 0.6f;
  float speed = 3.0f;
  float size = 0.12f;
  float gravity = -6.0f;
  Color color = Color(1.0f, 0.85f, 0.3f, 1.0f);

  void Play();
  void Stop();
  bool IsPlaying() const;
  const std::vector<Particle>& Particles() const { return particles_; }
  void OnFrame() override;
  void OnEnabled() override;
  void OnDisabled() override;
  int sortingLayer = 0;
  int sortingOrder = 0;

 private:
  std::vector<Particle> particles_;
  size_t alive_ = 0;
  size_t drawnSlot_ = SIZE_MAX;  // where the render registry lists it while enabled
};

}  // namespace engine
