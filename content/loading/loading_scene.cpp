/*
 * Describes the loading scene as one builder function: an orthographic camera, a canvas with
 * background, logo and titles, and a progress bar with a percentage below it. The LoadingBar
 * component on the canvas is handed the bar's fill and the text, so both are created before it is
 * wired, and the music is built last.
 */
#include "loading/loading_scene.hpp"

#include "Concretes/LoadingBar.hpp"
#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "game_scenes.hpp"
#include "interface/sound_bank.hpp"
#include "interface/ui_kit.hpp"

namespace content {

engine::SceneDefinition LoadingScene() {
  return {kLoadingSceneName, [](engine::Engine& e) {
            using namespace ui_kit;
            auto& camera = e.CreateObject("Main Camera");
            camera.SetTag(engine::Camera::kMainCameraTag);
            camera.transform().SetPosition({0, 0, -10});
            camera.AddComponent<engine::Camera>()->SetProjection(engine::Camera::Projection::Orthographic);

            auto& canvas = CreateCanvas(e, "Loading Canvas", 0);
            auto& root = canvas.transform();
            Picture(Stretched(e, "Background", root), nullptr, {0.18f, 0.2f, 0.35f, 1});
            Picture(Element(e, "Logo", root, {0.5f, 0.5f}, {0, 330}, {360, 360}), Art("logo_gear"));
            Text(Element(e, "Title", root, {0.5f, 0.5f}, {0, 40}, {1000, 160}), "GEAR SIEGE", 140, colours::kGold);
            Text(Element(e, "Subtitle", root, {0.5f, 0.5f}, {0, -80}, {1000, 80}), "Merge gears. Hold the line.", 52);
            auto& bar = Element(e, "Loading Bar", root, {0.5f, 0.5f}, {0, -330}, {760, 64});
            Picture(bar, nullptr, colours::kBarBack);
            // A child of the bar stretched over it, so a full amount covers the dark back.
            // Horizontal filling reveals it by width, and it starts at 0 to match the text's 0%.
            auto& fill = Picture(Stretched(e, "Fill", bar.transform()), nullptr, colours::kBarFill);
            fill.fillMethod = engine::FillMethod::Horizontal;
            fill.SetFillAmount(0.0f);
            auto& percent = Text(Element(e, "Percentage", root, {0.5f, 0.5f}, {0, -430}, {400, 90}), "0%", 64);
            auto loading = canvas.AddComponent<LoadingBar>();
            loading->_loadingBar = fill;
            loading->_loadingBarText = percent;
            BuildLoadingMusic(e);
          }};
}

}  // namespace content
