/*
 * Builds a fixed picture out of engine objects, with no per-frame logic of its own. The scene's
 * build function makes the camera, then the tilted board, the rows of figures and the screen
 * interface, each from its own builder. Positions, values and colours follow from loop counters
 * and constants, so each build gives the same scene. The camera stands at z = -10 and looks
 * towards the origin, so a smaller z is nearer to the viewer throughout.
 */
#include "demo/board_scene.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"

namespace demo {

namespace {

// A soldier-like picture: a round body with a darker rim and a light face.
std::shared_ptr<engine::Sprite> Figure(const std::string& name, engine::Color body) {
  // The function is sampled over u and v from 0 to 1, so the radii are shares of the picture: 0.42
  // of 128 pixels is a body radius of about 54 pixels.
  return engine::Sprite::FromFunction(name, 128, 128, [body](float u, float v) {
    const float d = std::hypot(u - 0.5f, v - 0.55f);
    if (d > 0.42f) return engine::Color::Clear();
    engine::Color c = body;
    // The rim runs from 0.36 to 0.42, about 8 pixels wide. The face reaches at most 0.17 + 0.12 =
    // 0.29 from the body's centre, so it stays clear of the rim.
    if (d > 0.36f) c = {body.r * 0.55f, body.g * 0.55f, body.b * 0.55f, 1};
    if (std::hypot(u - 0.5f, v - 0.38f) < 0.12f) c = {0.96f, 0.86f, 0.72f, 1};
    // Soft outer edge, about one pixel.
    c.a *= std::clamp((0.42f - d) * 128.0f, 0.0f, 1.0f);
    return c;
  });
}

// Makes an interface element under the parent and returns it, so that callers can chain
// AddComponent or hang children on it.
engine::SceneObject& Element(engine::Engine& e, const std::string& name, engine::Transform& parent,
                             engine::Vector2 anchor, engine::Vector2 pivot, engine::Vector2 position,
                             engine::Vector2 size) {
  auto& o = e.CreateObject(name, &parent);
  // The same anchor serves as both minimum and maximum, which gives a fixed size instead of one
  // stretched with the parent.
  o.AddComponent<engine::RectTransform>()->Place(anchor, anchor, pivot, position, size);
  return o;
}

void BuildBoard(engine::Engine& e) {
  // The board leans back like a table seen from the player's seat.
  auto& board = e.CreateObject("Board");
  board.transform().SetPosition({0, -2.35f, 0});
  // The tilt sits on the board object alone. Plate, slots and gears are its children placed in
  // local coordinates, so they lean with it.
  board.transform().SetRotation(engine::math::Euler(38, 0, 0));
  auto& plate = e.CreateObject("Plate", &board.transform());
  // The plate's front face lies at 0.2 - 0.06 = 0.14 and the slots' backs at 0.1 + 0.05 = 0.15, so
  // the slots sink slightly into the plate and leave no gap.
  plate.transform().SetLocalPosition({0, 0, 0.2f});
  plate.AddComponent<engine::MeshRenderer>(engine::Mesh::Box({5.1f, 5.1f, 0.12f}),
                                           std::make_shared<engine::Material>(engine::Color(0.16f, 0.17f, 0.22f)));
  // One mesh and one material serve all the slots, and one mesh all the gears; a change to a
  // shared one shows on every object that uses it.
  const auto slotMesh = engine::Mesh::Box({0.76f, 0.76f, 0.1f});
  const auto slotMaterial = std::make_shared<engine::Material>(engine::Color(0.27f, 0.29f, 0.36f), "Slot");
  const auto gearMesh = engine::Mesh::Gear(12, 0.47f, 0.38f, 0.16f, 0.16f);
  const engine::Color palette[] = {{0.95f, 0.62f, 0.15f}, {0.35f, 0.7f, 0.95f}, {0.55f, 0.85f, 0.4f},
                                   {0.9f, 0.4f, 0.45f},   {0.75f, 0.55f, 0.95f}, {0.95f, 0.85f, 0.3f}};
  std::shared_ptr<engine::Material> gearMaterials[6];
  for (int i = 0; i < 6; ++i) gearMaterials[i] = std::make_shared<engine::Material>(palette[i], "Gear");
  for (int row = 0; row < 6; ++row)
    for (int column = 0; column < 6; ++column) {
      const int index = row * 6 + column;
      // Cells are 0.84 apart and centred on the board: column 0 is at x = -2.1 and column 5 at
      // 2.1, while rows run downwards from y = 2.1.
      const engine::Vector3 cell{-2.1f + 0.84f * static_cast<float>(column), 2.1f - 0.84f * static_cast<float>(row), 0};
      auto& slot = e.CreateObject("Slot " + std::to_string(index), &board.transform());
      slot.transform().SetLocalPosition(cell + engine::Vector3(0, 0, 0.1f));
      slot.AddComponent<engine::MeshRenderer>(slotMesh, slotMaterial);
      // Neighbours' teeth cross each other, as meshing gears do.
      auto& gear = e.CreateObject("Gear " + std::to_string(index), &board.transform());
      gear.transform().SetLocalPosition(cell + engine::Vector3(0, 0, -0.06f));
      // The right-hand turn applies first, about the gear's own axle (local y); the -90 then
      // points that axle out of the board. Fifteen degrees is half the 30 between twelve teeth. As
      // a row holds six cells, index % 2 follows the column, so the offset alternates along a row
      // and repeats down a column.
      gear.transform().SetLocalRotation(engine::math::Euler(-90, 0, 0) *
                                        engine::math::Euler(0, 15.0f * static_cast<float>(index % 2), 0));
      // Seven shares no factor with ten, so ten cells in a row of indices show each value from 1
      // to 10 once. Index 3 gives 1 + 21 % 10 = 2, and with it material 2.
      const int value = 1 + (index * 7) % 10;
      gear.AddComponent<engine::MeshRenderer>(gearMesh, gearMaterials[value % 6]);
      auto& label = e.CreateObject("Value", &gear.transform());
      // Local y is the axle, which points at the viewer after the gear's -90 turn, so this lifts
      // the number off the gear's face.
      label.transform().SetLocalPosition({0, 0.2f, 0});
      label.AddComponent<engine::TextLabel3D>(std::to_string(value), 0.3f);
    }
}

void BuildBattlefield(engine::Engine& e) {
  // Four pictures are made once and shared by the figures in turn, through i % 4.
  const std::shared_ptr<engine::Sprite> figures[] = {Figure("hero", {0.3f, 0.55f, 0.95f}),
                                                     Figure("grunt", {0.85f, 0.3f, 0.3f}),
                                                     Figure("brute", {0.55f, 0.75f, 0.3f}),
                                                     Figure("runner", {0.9f, 0.6f, 0.2f})};
  const auto barBack = engine::Color(0.1f, 0.1f, 0.12f, 1);
  const auto barFill = engine::Color(0.3f, 0.9f, 0.35f, 1);
  for (int i = 0; i < 60; ++i) {
    // Eleven figures fill a row, so sixty make five full rows and a last one of five.
    const float x = -2.6f + 0.52f * static_cast<float>(i % 11);
    const float y = 0.6f + 0.42f * static_cast<float>(i / 11);
    auto& figure = e.CreateObject("Figure " + std::to_string(i));
    // Odd rows shift by half a step and each row stands 0.05 deeper. Figure 12 is column 1 of row
    // 1: x = -2.08 + 0.26 = -1.82, y = 1.02, z = 0.05.
    figure.transform().SetPosition({x + (i / 11 % 2 ? 0.26f : 0.0f), y, 0.05f * static_cast<float>(i / 11)});
    figure.transform().SetLocalScale({0.62f, 0.62f, 1});
    auto renderer = figure.AddComponent<engine::SpriteRenderer>(figures[i % 4]);
    renderer->sortingOrder = 5 - i / 11;  // nearer rows over farther ones
    renderer->flipX = i % 3 == 0;
    // Every seventh figure, from number 3 on, is drawn mid-flash.
    if (i % 7 == 3) renderer->GetMaterial().SetFloat(engine::kHitEffectBlend, 0.8f);
    if (i % 6 == 1) {
      // A health bar on a world canvas that follows the figure.
      auto& canvasObject = e.CreateObject("Health", &figure.transform());
      canvasObject.transform().SetLocalPosition({0, 0.52f, 0});
      // Canvas units become hundredths of the figure's own units. With the figure's 0.62 scale the
      // 80-unit bar is about 0.5 wide in the world, just under the 0.52 between figures.
      canvasObject.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
      canvasObject.AddComponent<engine::RectTransform>()->SetSizeDelta({80, 12});
      auto canvas = canvasObject.AddComponent<engine::Canvas>();
      canvas->renderMode = engine::CanvasRenderMode::World;
      // Thirty lies above the figures' orders of 0 to 5 and below the 40 of the floating texts.
      canvas->sortOrder = 30;
      Element(e, "Back", canvasObject.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 12})
          .AddComponent<engine::Image>(nullptr, barBack);
      // Four units less than the back in both directions leaves a border of two units around the
      // fill.
      auto fill = Element(e, "Fill", canvasObject.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {76, 8})
                      .AddComponent<engine::Image>(nullptr, barFill);
      fill->fillMethod = engine::FillMethod::Horizontal;
      // Amounts run from 0.3 to 0.9: figure 7 gets 0.3 and figure 55, with 55 % 7 = 6, gets 0.9.
      fill->SetFillAmount(0.3f + 0.1f * static_cast<float>(i % 7));
    }
  }
  for (int i = 0; i < 10; ++i) {
    auto& text = e.CreateObject("Floating text " + std::to_string(i));
    // The texts step across in x, cycle through three heights and stand at z = -0.2, in front of
    // the figures.
    text.transform().SetPosition({-2.3f + 0.5f * static_cast<float>(i), 1.6f + 0.25f * static_cast<float>(i % 3), -0.2f});
    // The numbers run from -12 to -75; texts 0, 4 and 8 are gold and the others red.
    auto label = text.AddComponent<engine::TextLabel3D>(std::to_string(-(12 + 7 * i)), 0.28f,
                                                         i % 4 == 0 ? engine::Color(1, 0.85f, 0.2f) : engine::Color(1, 0.35f, 0.3f));
    label->sortingOrder = 40;
  }
}

void BuildHud(engine::Engine& e) {
  auto& canvasObject = e.CreateObject("HUD");
  canvasObject.AddComponent<engine::RectTransform>();
  canvasObject.AddComponent<engine::Canvas>()->matchWidthOrHeight = 0.0f;
  auto& root = canvasObject.transform();
  const engine::Color panel{0.08f, 0.09f, 0.12f, 0.85f};
  // Anchor and pivot share the top centre, so the bar hangs from the screen's edge and negative y
  // offsets go down from there.
  auto& top = Element(e, "Top bar", root, {0.5f, 1}, {0.5f, 1}, {0, 0}, {1080, 150});
  top.AddComponent<engine::Image>(nullptr, panel);
  auto& coins = Element(e, "Coins", top.transform(), {0, 0.5f}, {0, 0.5f}, {40, 0}, {320, 90});
  coins.AddComponent<engine::TextLabel>("12.5K", 64.0f, engine::Color(1, 0.85f, 0.2f))->alignment =
      engine::TextAlignment::Left;
  // Mirrors the coins: anchored and pivoted on the right edge, so the inset of 40 is negative.
  auto& gems = Element(e, "Gems", top.transform(), {1, 0.5f}, {1, 0.5f}, {-40, 0}, {320, 90});
  gems.AddComponent<engine::TextLabel>("350", 64.0f, engine::Color(0.5f, 0.85f, 1))->alignment =
      engine::TextAlignment::Right;
  auto& level = Element(e, "Level", top.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 16}, {400, 60});
  level.AddComponent<engine::TextLabel>("Level 3", 48.0f);
  auto& wave = Element(e, "Wave", top.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -34}, {400, 44});
  wave.AddComponent<engine::TextLabel>("Wave 5/8", 36.0f, engine::Color(0.8f, 0.8f, 0.85f));
  auto& progressBack = Element(e, "Progress back", root, {0.5f, 1}, {0.5f, 1}, {0, -170}, {700, 28});
  progressBack.AddComponent<engine::Image>(nullptr, engine::Color(0.2f, 0.2f, 0.25f, 1));
  // Lies on the same rectangle as its back and is a sibling of it, so the two must be moved or
  // resized together. At 0.6 it covers 420 of the 700 units.
  auto& progress = Element(e, "Progress", root, {0.5f, 1}, {0.5f, 1}, {0, -170}, {700, 28});
  auto fill = progress.AddComponent<engine::Image>(nullptr, engine::Color(0.95f, 0.55f, 0.15f, 1));
  fill->fillMethod = engine::FillMethod::Horizontal;
  fill->SetFillAmount(0.6f);
  auto& buy = Element(e, "Buy", root, {0.5f, 0}, {0.5f, 0}, {0, 40}, {420, 130});
  buy.AddComponent<engine::Image>(nullptr, engine::Color(0.3f, 0.75f, 0.35f, 1));
  // No click handler is attached to this button or to the pause button; they are here to be drawn.
  buy.AddComponent<engine::Button>();
  auto& price = Element(e, "Price", buy.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {420, 130});
  price.AddComponent<engine::TextLabel>("Buy 150", 56.0f);
  // A badge turned on its corner, as the interface's sale stickers are.
  auto& badge = Element(e, "Badge", buy.transform(), {1, 1}, {0.5f, 0.5f}, {-10, -10}, {90, 90});
  // The pivot is the badge's centre, so it turns in place on the button's top right corner; its
  // 90-unit square then spans about 127.
  badge.transform().SetLocalRotation(engine::math::Euler(0, 0, 45));
  badge.AddComponent<engine::Image>(nullptr, engine::Color(0.95f, 0.3f, 0.3f, 1));
  // Starts 180 below the top edge, which clears the 150-high top bar by 30.
  auto& pause = Element(e, "Pause", root, {1, 1}, {1, 1}, {-30, -180}, {100, 100});
  pause.AddComponent<engine::Image>(nullptr, engine::Color(0.25f, 0.27f, 0.35f, 1));
  pause.AddComponent<engine::Button>();
  auto& pauseText = Element(e, "Pause text", pause.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  pauseText.AddComponent<engine::TextLabel>("II", 56.0f);
}

}  // namespace

engine::SceneDefinition BoardScene() {
  return {"Board", [](engine::Engine& e) {
            auto& camera = e.CreateObject("Main Camera");
            camera.SetTag(engine::Camera::kMainCameraTag);
            camera.transform().SetPosition({0, 0, -10});
            camera.AddComponent<engine::Camera>();
            BuildBoard(e);
            BuildBattlefield(e);
            BuildHud(e);
          }};
}

}  // namespace demo
