/*
 * Holds the drawing data of a scene: materials, the list of drawn components, meshes, sprites and
 * particles. Property names become small ids in one locked table, and a material stores its floats
 * under those ids. Renderers share a material until one asks to change it, and then get their own
 * copy. Components enter the engine's registry when enabled and leave it when disabled, each
 * keeping its index there. Meshes are built from flat quads and extruded outlines. Sprites are
 * computed at once or decoded from their file on first use, and can drop the pixels to decode them
 * again later.
 */
#include "engine/render.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/render_frame.hpp"
#include "engine/scene_object.hpp"

namespace engine {

// --- material ----------------------------------------------------------------

namespace {

// Every property name made so far; an id is its index. Guarded, since engines
// may run on several threads (tests do), each naming properties as it starts.
struct PropertyNames {
  std::mutex mutex;
  std::deque<std::string> names;  // kept in place: Name() hands out references
  // The keys are views into the strings in names. A container that moved its elements would break
  // them, as short strings keep their characters inside the object.
  std::unordered_map<std::string_view, uint32_t> ids;
};

// Built on first use, so properties defined as globals in other source files can be named during
// static initialisation in whatever order those run.
PropertyNames& Names() {
  static PropertyNames names;
  return names;
}

}  // namespace

// The same name always yields the same id, and ids stay valid for the whole run, because nothing
// is ever taken out of the table.
MaterialProperty::MaterialProperty(std::string_view name) {
  PropertyNames& table = Names();
  const std::lock_guard<std::mutex> lock(table.mutex);
  const auto it = table.ids.find(name);
  if (it != table.ids.end()) {
    id_ = it->second;
    return;
  }
  id_ = static_cast<uint32_t>(table.names.size());
  table.names.emplace_back(name);
  // The key must view the stored string, not the caller's text, which may be gone after this call.
  table.ids.emplace(table.names.back(), id_);
}

// Looks a name up without adding it, so asking about unknown names does not grow the table.
std::optional<MaterialProperty> MaterialProperty::Find(std::string_view name) {
  PropertyNames& table = Names();
  const std::lock_guard<std::mutex> lock(table.mutex);
  const auto it = table.ids.find(name);
  if (it == table.ids.end()) return std::nullopt;
  MaterialProperty found;
  found.id_ = it->second;
  return found;
}

// The lock covers only the indexing. The reference stays good afterwards, because appending to a
// deque leaves its elements in place.
const std::string& MaterialProperty::Name() const {
  PropertyNames& table = Names();
  const std::lock_guard<std::mutex> lock(table.mutex);
  return table.names[id_];
}

// Overwrites an existing entry, so an id occurs once at most. The search is linear, which suits a
// handful of properties.
void Material::SetFloat(MaterialProperty property, float value) {
  for (auto& [id, v] : floats_)
    if (id == property.Id()) {
      v = value;
      return;
    }
  floats_.emplace_back(property.Id(), value);
}

bool Material::HasFloat(MaterialProperty property) const {
  return std::any_of(floats_.begin(), floats_.end(), [&](const auto& f) { return f.first == property.Id(); });
}

// A name that was never registered cannot be set on a material, so the answer is 0 without a
// search.
float Material::GetFloat(std::string_view property) const {
  const std::optional<MaterialProperty> found = MaterialProperty::Find(property);
  return found ? GetFloat(*found) : 0.0f;
}

void Material::SetFloat(std::string_view property, float value) { SetFloat(MaterialProperty(property), value); }

bool Material::HasFloat(std::string_view property) const {
  const std::optional<MaterialProperty> found = MaterialProperty::Find(property);
  return found && HasFloat(*found);
}

// Copies the shared material on the first call, so that changes do not reach other renderers using
// it. Later calls return the same copy. Code that only reads should use SharedMaterial(), which
// Shade does, to keep the sharing.
Material& Renderer::GetMaterial() {
  if (!ownsMaterial_) {
    material_ = std::make_shared<Material>(*material_);
    ownsMaterial_ = true;
  }
  return *material_;
}

// Null is ignored, so GetMaterial() keeps something to copy. The new material counts as shared
// even if the caller holds no other reference, and the next GetMaterial() copies it.
void Renderer::SetMaterial(std::shared_ptr<Material> material) {
  if (!material) return;
  material_ = std::move(material);
  ownsMaterial_ = false;
}

void Renderer::OnEnabled() { RenderRegistry::Of(engine()).Add(*this, drawnSlot_); }
void Renderer::OnDisabled() { RenderRegistry::Of(engine()).Remove(*this, drawnSlot_); }
void TextLabel3D::OnEnabled() { RenderRegistry::Of(engine()).Add(*this, drawnSlot_); }
void TextLabel3D::OnDisabled() { RenderRegistry::Of(engine()).Remove(*this, drawnSlot_); }
void ParticleEffect::OnEnabled() { RenderRegistry::Of(engine()).Add(*this, drawnSlot_); }
void ParticleEffect::OnDisabled() {
  // The particles are dropped, so an effect enabled again shows nothing until the next Play().
  Stop();
  RenderRegistry::Of(engine()).Remove(*this, drawnSlot_);
}

RenderRegistry& RenderRegistry::Of(Engine& engine) { return engine.Service<RenderRegistry>(); }

// Keeps the address of the caller's slot so that Compact() can update it; the slot must therefore
// stay where it is while listed. Adding a listed component again changes nothing. The identity
// test matters because an old index may by now belong to another component.
void RenderRegistry::Add(Component& drawn, size_t& slot) {
  if (slot < drawn_.size() && drawn_[slot].Get() == &drawn) return;
  slot = drawn_.size();
  drawn_.emplace_back(&drawn);
  slots_.push_back(&slot);
}

// Leaves a hole instead of shifting the rest, so the other components' slots stay right. Removing
// an unlisted component only resets its slot. With 65 holes the list is closed up if it has at
// most 129 entries.
void RenderRegistry::Remove(Component& drawn, size_t& slot) {
  if (slot < drawn_.size() && drawn_[slot].Get() == &drawn) {
    drawn_[slot].Reset();
    slots_[slot] = nullptr;
    ++holes_;
  }
  slot = kNoSlot;
  // Closed up once the holes are as many as the listed: the order stays.
  if (holes_ > 64 && holes_ * 2 > drawn_.size()) Compact();
}

void RenderRegistry::Compact() {
  size_t kept = 0;
  for (size_t i = 0; i < drawn_.size(); ++i) {
    // A component gone without being removed leaves an empty Ref, and its note goes with it.
    if (!drawn_[i].Get()) continue;
    *slots_[i] = kept;
    // kept never passes i, so no entry still to be visited is overwritten. Both lists move in
    // step, since an index must mean the same component in each.
    slots_[kept] = slots_[i];
    drawn_[kept++] = std::move(drawn_[i]);
  }
  drawn_.resize(kept);
  slots_.resize(kept);
  holes_ = 0;
}

// --- meshes ------------------------------------------------------------------

namespace {

// Collects a mesh face by face. Faces do not share vertices across an edge, because each corner
// needs the normal of its own face for flat shading.
struct MeshBuilder {
  Mesh mesh;
  uint32_t Vertex(const Vector3& p, const Vector3& n) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(n);
    return static_cast<uint32_t>(mesh.positions.size() - 1);
  }
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  }
  // A flat quad a-b-c-d (counter-clockwise seen from outside).
  void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    // The order of the corners decides which way the normal points. The first three must not lie
    // on one line, or it has no direction, and the fourth must lie in their plane.
    const Vector3 n = glm::normalize(glm::cross(b - a, c - a));
    const uint32_t i = Vertex(a, n), j = Vertex(b, n), k = Vertex(c, n), l = Vertex(d, n);
    Triangle(i, j, k);
    Triangle(i, k, l);
  }
  // Extrudes a star-shaped outline in the x-z plane between y0 and y1.
  void Prism(const std::vector<Vector2>& outline, float y0, float y1) {
    const size_t n = outline.size();
    // Both caps are fans around the y axis, so each outline point must be visible from the origin.
    const uint32_t topCentre = Vertex({0, y1, 0}, {0, 1, 0});
    std::vector<uint32_t> top(n);
    for (size_t i = 0; i < n; ++i) top[i] = Vertex({outline[i].x, y1, outline[i].y}, {0, 1, 0});
    const uint32_t bottomCentre = Vertex({0, y0, 0}, {0, -1, 0});
    std::vector<uint32_t> bottom(n);
    for (size_t i = 0; i < n; ++i) bottom[i] = Vertex({outline[i].x, y0, outline[i].y}, {0, -1, 0});
    for (size_t i = 0; i < n; ++i) {
      // Wraps round, so the last point joins the first and the side has no gap.
      const size_t j = (i + 1) % n;
      Triangle(topCentre, top[i], top[j]);
      // The reverse order of the top cap, so that this triangle faces down.
      Triangle(bottomCentre, bottom[j], bottom[i]);
      const Vector3 a{outline[i].x, y0, outline[i].y}, b{outline[j].x, y0, outline[j].y};
      Quad(a, b, {b.x, y1, b.z}, {a.x, y1, a.z});
    }
  }
  std::shared_ptr<const Mesh> Done(bool closed) {
    mesh.closed = closed;
    return std::make_shared<const Mesh>(std::move(mesh));
  }
};

std::vector<Vector2> Circle(float radius, int segments) {
  std::vector<Vector2> out;
  for (int i = 0; i < segments; ++i) {
    // The negative angle runs the outline from +x towards -z, the order in which Prism's top
    // triangles face +y and its sides face outward.
    const float a = -2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    out.emplace_back(radius * std::cos(a), radius * std::sin(a));
  }
  return out;
}

}  // namespace

std::shared_ptr<const Mesh> Mesh::Gear(int teeth, float outerRadius, float rootRadius,
                                       float thickness, float hubRadius) {
  teeth = std::max(teeth, 3);
  // Each tooth: root, rise, flat top, fall; listed clockwise seen from +y so
  // the faces come out facing outward.
  std::vector<Vector2> outline;
  // With 12 teeth a step is 30 degrees: the first tooth has points at 0, -7.5, -15 and -22.5
  // degrees, and the outline has 48 points. The stretch from the fourth point to the next tooth is
  // the valley at root radius.
  const float step = 2.0f * kPi / static_cast<float>(teeth);
  for (int t = 0; t < teeth; ++t) {
    const float a0 = -step * static_cast<float>(t);
    const float fractions[4] = {0.0f, 0.25f, 0.5f, 0.75f};
    const float radii[4] = {rootRadius, outerRadius, outerRadius, rootRadius};
    for (int k = 0; k < 4; ++k) {
      const float a = a0 - step * fractions[k];
      outline.emplace_back(radii[k] * std::cos(a), radii[k] * std::sin(a));
    }
  }
  MeshBuilder b;
  b.Prism(outline, -thickness * 0.5f, thickness * 0.5f);
  // The hub stands on the +y side only: with thickness 1 the gear spans -0.5 to 0.5 and the hub
  // 0.5 to 0.9.
  if (hubRadius > 0.0f) b.Prism(Circle(hubRadius, 16), thickness * 0.5f, thickness * 0.9f);
  return b.Done(true);
}

std::shared_ptr<const Mesh> Mesh::Cylinder(float radius, float height, int segments) {
  MeshBuilder b;
  b.Prism(Circle(radius, std::max(segments, 3)), -height * 0.5f, height * 0.5f);
  return b.Done(true);
}

// Centred on the origin. Six separate quads give 24 vertices and 36 indices, as a corner has a
// different normal on each of its three faces.
std::shared_ptr<const Mesh> Mesh::Box(const Vector3& size) {
  const Vector3 h = size * 0.5f;
  MeshBuilder b;
  b.Quad({-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z});  // -z
  b.Quad({h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, -h.y, h.z});      // +z
  b.Quad({-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-h.x, -h.y, -h.z});  // -x
  b.Quad({h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z});      // +x
  b.Quad({-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z});      // +y
  b.Quad({-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z});  // -y
  return b.Done(true);
}

std::shared_ptr<const Mesh> Mesh::Quad(float width, float height) {
  const float x = width * 0.5f, y = height * 0.5f;
  MeshBuilder b;
  // This corner order gives a normal along -z. There is no back face, so the mesh is not marked
  // closed.
  b.Quad({-x, -y, 0}, {-x, y, 0}, {x, y, 0}, {x, -y, 0});
  return b.Done(false);
}

// --- sprites -------------------------------------------------------------------

const std::vector<uint32_t>& Sprite::Pixels() const {
  if (!undecodedPath_.empty()) {
    // Once, whatever comes of it: a picture that cannot be decoded is not tried every frame.
    const std::string path = std::exchange(undecodedPath_, std::string());
    DecodePng(path, width, height, pixels);
  }
  return pixels;
}

// Only pixels that can be read from a file again are dropped; computed sprites have no source and
// keep theirs. References from Pixels() see an empty vector until the next call decodes anew. That
// call also retries a picture whose decoding failed before.
void Sprite::LetPixelsGo() const {
  if (sourcePath_.empty() || !undecodedPath_.empty()) return;
  // Swapping frees the memory, where clear() would keep the capacity.
  std::vector<uint32_t>().swap(pixels);
  undecodedPath_ = sourcePath_;
}

uint64_t Sprite::NextId() {
  static uint64_t next = 1;
  return next++;
}

// Red goes in the lowest byte. Channels are clamped and rounded: (1, 0.5, 0, 1) gives bytes 255,
// 128, 0, 255, packed as 0xff0080ff.
uint32_t Sprite::Pack(const Color& c) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

Color Sprite::Unpack(uint32_t rgba) {
  return {static_cast<float>(rgba & 0xff) / 255.0f, static_cast<float>((rgba >> 8) & 0xff) / 255.0f,
          static_cast<float>((rgba >> 16) & 0xff) / 255.0f, static_cast<float>((rgba >> 24) & 0xff) / 255.0f};
}

// A size below 1 becomes 1. The function is asked at pixel centres: for width 4, u is 0.125,
// 0.375, 0.625 and 0.875.
std::shared_ptr<Sprite> Sprite::FromFunction(std::string name, int width, int height,
                                             const std::function<Color(float, float)>& shade) {
  auto s = std::make_shared<Sprite>();
  s->name = std::move(name);
  s->width = std::max(width, 1);
  s->height = std::max(height, 1);
  s->pixels.resize(static_cast<size_t>(s->width * s->height));
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x)
      s->pixels[static_cast<size_t>(y * s->width + x)] =
          Pack(shade((static_cast<float>(x) + 0.5f) / static_cast<float>(s->width),
                     (static_cast<float>(y) + 0.5f) / static_cast<float>(s->height)));
  return s;
}

std::shared_ptr<Sprite> Sprite::Solid(std::string name, int width, int height, const Color& color) {
  return FromFunction(std::move(name), width, height, [&](float, float) { return color; });
}

std::shared_ptr<Sprite> Sprite::Circle(std::string name, int diameter, const Color& color) {
  // One pixel in the 0 to 1 coordinates. With diameter 10 it is 0.1, so alpha is full up to
  // distance 0.45, half at 0.5 and zero from 0.55.
  const float edge = 1.0f / static_cast<float>(std::max(diameter, 1));
  return FromFunction(std::move(name), diameter, diameter, [&](float u, float v) {
    const float d = std::hypot(u - 0.5f, v - 0.5f);
    Color c = color;
    c.a *= std::clamp((0.5f - d) / edge + 0.5f, 0.0f, 1.0f);  // soft edge one pixel wide
    return c;
  });
}

// --- sprite renderer ---------------------------------------------------------------

namespace {
// One material for the sprite renderers that were given no other; GetMaterial() copies it before a
// change. Setting the blend to 0 makes HasFloat() true for it from the start.
std::shared_ptr<Material> DefaultSpriteMaterial() {
  static const auto material = [] {
    auto m = std::make_shared<Material>(Color::White(), "Sprite");
    m->SetFloat(kHitEffectBlend, 0.0f);
    return m;
  }();
  return material;
}
}  // namespace

SpriteRenderer::SpriteRenderer() : Renderer(DefaultSpriteMaterial()) {}

SpriteRenderer::SpriteRenderer(std::shared_ptr<Sprite> sprite, Color color)
    : Renderer(DefaultSpriteMaterial()), sprite(std::move(sprite)), color_(color) {}

Color SpriteRenderer::Shade(const Color& base, bool flash) const {
  const Material& m = SharedMaterial();
  const Color tint = m.GetColor();
  Color c{base.r * color_.r * tint.r, base.g * color_.g * tint.g, base.b * color_.b * tint.b,
          base.a * color_.a * tint.a};
  // The flash moves the colour towards white and leaves alpha alone: at blend 0.5 a red of 0.2
  // becomes 0.2 + 0.8 * 0.5 = 0.6.
  const float blend = flash ? std::clamp(m.GetFloat(kHitEffectBlend), 0.0f, 1.0f) : 0.0f;
  c.r += (1.0f - c.r) * blend;
  c.g += (1.0f - c.g) * blend;
  c.b += (1.0f - c.b) * blend;
  return c;
}

// --- particles ---------------------------------------------------------------------

void ParticleEffect::Play() {
  Random& random = engine().random();
  // Playing again restarts the burst, as each particle is overwritten below. A negative count
  // gives none.
  particles_.resize(static_cast<size_t>(std::max(count, 0)));
  const Vector3 origin = transform().Position();
  for (auto& p : particles_) {
    const float angle = random.Range(0.0f, 2.0f * kPi);
    const float s = speed * random.Range(0.5f, 1.0f);
    p.position = origin;
    // The burst spreads around a circle in the x-y plane, with a depth speed of at most 0.3 of s
    // either way.
    p.velocity = {std::cos(angle) * s, std::sin(angle) * s, random.Range(-0.3f, 0.3f) * s};
    p.age = 0.0f;
    p.lifetime = lifetime * random.Range(0.7f, 1.0f);
  }
  alive_ = particles_.size();
}

void ParticleEffect::Stop() {
  particles_.clear();
  alive_ = 0;
}

bool ParticleEffect::IsPlaying() const { return alive_ > 0; }

void ParticleEffect::OnFrame() {
  if (alive_ == 0) return;
  const float dt = engine().time().DeltaTime();
  // Counted afresh each frame. Dead particles stay in the vector, so alive_ is a number and not
  // the length of a living front part.
  alive_ = 0;
  for (auto& p : particles_) {
    if (p.age >= p.lifetime) continue;
    p.age += dt;
    // Velocity changes before position, so this frame's gravity already acts on the move.
    p.velocity.y += gravity * dt;
    p.position += p.velocity * dt;
    // A particle reaching its lifetime is moved once more but not counted: age 0.95 plus 0.1
    // passes a lifetime of 1.
    if (p.age < p.lifetime) ++alive_;
  }
}

}  // namespace engine
