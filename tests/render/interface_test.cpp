// Rectangle layout, presses and clicks, materials and audio sources.

#include <gtest/gtest.h>

#include "demo/demo_scene.hpp"
#include "engine/audio.hpp"
#include "engine/backend.hpp"
#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "engine/physics.hpp"
#include "engine/pointer.hpp"
#include "engine/render.hpp"
#include "engine/tween.hpp"
#include "engine/ui.hpp"

namespace {

using engine::Vector2;

// Exercises interface layout and clicks, materials, tweens and audio sources through the engine's
// public calls. The fixture gives each TEST_F its own engine with one canvas; a test adds
// elements, calls Layout with a window size, then reads ScreenRect or feeds PointerDown,
// PointerHeld and PointerUp by hand. The pointer tests at the end start a null backend instead and
// let Step carry a press from the pointer to the interface or to a collider. Expected pixels rest
// on a 1080 x 1920 reference canvas, so a 540 x 960 window works at half scale. Screen y runs
// down, while anchors and anchored positions run up.
class InterfaceTest : public ::testing::Test {
 protected:
  engine::Engine engine_{1};
  // The initialiser uses engine_, so engine_ must stay declared above it: members are built in
  // declaration order.
  engine::SceneObject& canvas_ = [this]() -> engine::SceneObject& {
    auto& c = engine_.CreateObject("Canvas");
    c.AddComponent<engine::RectTransform>();
    c.AddComponent<engine::Canvas>();
    return c;
  }();

  // Position and size are in reference units. Where the anchors differ, size is added to the span
  // between them, so a negative size insets the element. The returned reference stays usable after
  // the local handle is gone, because the object in engine_ keeps the component.
  engine::RectTransform& Element(const std::string& name, engine::Transform& parent, Vector2 anchorMin,
                                 Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 size) {
    auto& o = engine_.CreateObject(name, &parent);
    auto rect = o.AddComponent<engine::RectTransform>();
    rect->Place(anchorMin, anchorMax, pivot, position, size);
    return *rect;
  }
  // Layout and the pointer calls go through separate calls to this, so they rely on the service
  // being the same instance each time.
  engine::UISystem& Ui() { return engine_.Service<engine::UISystem>(); }
};

// Takes screen pixels with min at the top left. A failure is reported at these lines, so callers
// looping over cases need SCOPED_TRACE to show which one it was.
void ExpectRect(const engine::Rect& r, Vector2 min, Vector2 max) {
  EXPECT_NEAR(r.min.x, min.x, 0.01f);
  EXPECT_NEAR(r.min.y, min.y, 0.01f);
  EXPECT_NEAR(r.max.x, max.x, 0.01f);
  EXPECT_NEAR(r.max.y, max.y, 0.01f);
}

TEST_F(InterfaceTest, AnchorsAndPivotsMapToPixelsAtTwoWindowSizes) {
  auto& root = canvas_.transform();
  // At half scale the 200 x 100 size becomes 100 x 50 pixels, and the offset puts its top-right
  // corner 10 pixels in and 20 down: x 430 to 530, y 20 to 70 in a 540 x 960 window.
  auto& corner = Element("corner", root, {1, 1}, {1, 1}, {1, 1}, {-20, -40}, {200, 100});  // top-right
  // The size of -100 takes 50 units off each side, which is 25 pixels at half scale and 50 at full
  // scale.
  auto& stretched = Element("stretched", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100});
  // A child centred in a parent whose pivot is its bottom-left corner.
  auto& panel = Element("panel", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {400, 200});
  // The child's anchors refer to the panel's rectangle, not to its pivot. In the first case the
  // panel runs from (270, 380) to (470, 480), so the child is centred on (370, 430).
  auto& inner = Element("inner", panel.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50});

  struct Case {
    int width, height;
    float match;  // the scaler: 0 matches the width, 1 the height
    Vector2 cornerMin, cornerMax, stretchedMin, stretchedMax, innerMin, innerMax;
  };
  const Case cases[] = {
      // Exactly portrait: the reference canvas at half size.
      {540, 960, 0, {430, 20}, {530, 70}, {25, 25}, {515, 935}, {345, 417.5f}, {395, 442.5f}},
      // Wider than portrait, matching the width: full scale, and the canvas
      // is only as tall as the screen, so its edges are the screen's.
      {1080, 960, 0, {860, 40}, {1060, 140}, {50, 50}, {1030, 910}, {690, 355}, {790, 405}},
      // The same screen matching the height: half scale, the canvas twice as wide as the reference.
      {1080, 960, 1, {970, 20}, {1070, 70}, {25, 25}, {1055, 935}, {615, 417.5f}, {665, 442.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " match " + std::to_string(c.match));
    // The match is set before Layout, which works out the scale. For 1080 x 960, matching the
    // width gives 1080 / 1080 = 1, and matching the height gives 960 / 1920 = 0.5.
    canvas_.GetComponent<engine::Canvas>()->matchWidthOrHeight = c.match;
    Ui().Layout(c.width, c.height);
    ExpectRect(corner.ScreenRect(), c.cornerMin, c.cornerMax);
    ExpectRect(stretched.ScreenRect(), c.stretchedMin, c.stretchedMax);
    ExpectRect(inner.ScreenRect(), c.innerMin, c.innerMax);
  }
}

TEST_F(InterfaceTest, MovingTheTransformOrTheAnchorsMovesTheElement) {
  Ui().Layout(540, 960);
  auto& icon = Element("icon", canvas_.transform(), {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  // Written straight to the transform in screen pixels, as a pointer-following icon does.
  icon.transform().SetPosition({100, 200, 0});
  Ui().Layout(540, 960);
  // The 100-unit icon is 50 pixels wide at half scale, so it reaches 25 pixels either side of
  // (100, 200). The second Layout must keep the position written to the transform, not put the old
  // anchored one back.
  ExpectRect(icon.ScreenRect(), {75, 175}, {125, 225});
  // Anchored at the bottom-left corner: 200 pixels right, 1520 reference units up.
  EXPECT_NEAR(icon.AnchoredPosition().x, 200, 0.01f);
  // The screen point is turned back into reference units from the bottom-left anchor: 100 / 0.5 =
  // 200 across and (960 - 200) / 0.5 = 1520 up.
  EXPECT_NEAR(icon.AnchoredPosition().y, 1520, 0.01f);
  // Anchors set to a viewport point (y up) put the element there.
  icon.SetAnchoredPosition({0, 0});
  icon.SetAnchors({0.25f, 0.75f}, {0.25f, 0.75f});
  // Read with no Layout in between, so changed anchors must show at once. The centre is 0.25 * 540
  // = 135 across and (1 - 0.75) * 960 = 240 down.
  ExpectRect(icon.ScreenRect(), {135 - 25, 240 - 25}, {135 + 25, 240 + 25});
}

TEST_F(InterfaceTest, AClickNeedsPressAndReleaseInsideAnInteractableButton) {
  auto& rect = Element("button", canvas_.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
  rect.sceneObject().AddComponent<engine::Image>();
  auto button = rect.sceneObject().AddComponent<engine::Button>();
  int clicks = 0;
  button->AddListener([&] { ++clicks; });
  Ui().Layout(540, 960);  // the button covers (220, 455) to (320, 505)
  // edgeOutside is 10 pixels past the button's right edge, so a release there tests the rectangle
  // itself and not just a far-off point.
  const Vector2 inside{270, 480}, outside{100, 100}, edgeOutside{330, 480};

  struct Case {
    const char* name;
    Vector2 down;
    Vector2 up;
    bool interactable;
    // Whether PointerDown reports the press as taken by the interface. A button that is not
    // interactable still claims it, so the press does not fall through to what lies behind, yet no
    // click follows.
    bool claimed;
    int clicks;
  };
  const Case cases[] = {
      {"press and release inside", inside, inside, true, true, 1},
      {"dragged off before release", inside, edgeOutside, true, true, 0},
      {"pressed outside, released inside", outside, inside, true, false, 0},
      {"not interactable", inside, inside, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one button and one listener, so the count has to start again each time.
    clicks = 0;
    button->SetInteractable(c.interactable);
    EXPECT_EQ(Ui().PointerDown(c.down), c.claimed);
    Ui().PointerHeld(c.up);
    // The pressed look follows the held pointer: it needs a claimed press, an interactable button
    // and the pointer still inside. In the dragged case it is therefore already gone before the
    // release.
    EXPECT_EQ(button->IsPressedLook(), c.claimed && c.interactable && rect.ScreenRect().Contains(c.up));
    Ui().PointerUp(c.up);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_FALSE(button->IsPressedLook());
  }
}

TEST_F(InterfaceTest, OnlyElementsThatTakePressesClaimThem) {
  // Anchored to all four corners with no size change, so it lies under every point pressed below
  // and would claim them all if it took presses.
  auto& back = Element("back", canvas_.transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  back.sceneObject().AddComponent<engine::Image>()->raycastTarget = false;  // decoration
  auto& label = Element("label", canvas_.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
  label.sceneObject().AddComponent<engine::TextLabel>("text");
  auto& panel = Element("panel", canvas_.transform(), {0, 1}, {0, 1}, {0, 1}, {0, 0}, {200, 200});  // top-left
  panel.sceneObject().AddComponent<engine::Image>();
  Ui().Layout(540, 960);
  // The window's centre is covered by both the background and the label, and neither claims it.
  EXPECT_FALSE(Ui().PointerDown({270, 480}));
  Ui().PointerUp({270, 480});
  // The panel covers the top-left 100 x 100 pixels. It has no button: an image that is still a
  // raycast target is enough to claim a press.
  EXPECT_TRUE(Ui().PointerDown({50, 50}));
  Ui().PointerUp({50, 50});
  panel.sceneObject().SetActive(false);
  // Deactivating the panel takes effect without another Layout.
  EXPECT_FALSE(Ui().PointerDown({50, 50}));
}

TEST(MaterialTest, ARenderersOwnInstanceAffectsThatRendererOnly) {
  engine::Engine engine;
  auto shared = std::make_shared<engine::Material>(engine::Color::White());
  auto a = engine.CreateObject("a").AddComponent<engine::MeshRenderer>(engine::Mesh::Box({1, 1, 1}), shared);
  auto b = engine.CreateObject("b").AddComponent<engine::MeshRenderer>(engine::Mesh::Box({1, 1, 1}), shared);
  // GetMaterial gives the renderer a copy of its own on which the colour is set. SharedMaterial
  // reads whatever the renderer currently uses, so for a it now returns that copy.
  a->GetMaterial().SetColor(engine::Color::Red());
  EXPECT_EQ(a->SharedMaterial().GetColor(), engine::Color::Red());
  EXPECT_EQ(b->SharedMaterial().GetColor(), engine::Color::White());
  EXPECT_EQ(shared->GetColor(), engine::Color::White());
  shared->SetColor(engine::Color::Blue());  // the shared one still reaches b
  EXPECT_EQ(b->SharedMaterial().GetColor(), engine::Color::Blue());
  EXPECT_EQ(a->SharedMaterial().GetColor(), engine::Color::Red());
  // Assigning a material drops the renderer's own copy, so a shows the blue set on the shared one
  // in the meantime.
  a->SetMaterial(shared);
  EXPECT_FALSE(a->HasOwnMaterial());
  EXPECT_EQ(a->SharedMaterial().GetColor(), engine::Color::Blue());

  // Sprites start from one shared material that carries the hit-flash float.
  auto s1 = engine.CreateObject("s1").AddComponent<engine::SpriteRenderer>();
  auto s2 = engine.CreateObject("s2").AddComponent<engine::SpriteRenderer>();
  s1->GetMaterial().SetFloat(engine::kHitEffectBlend, 0.8f);
  EXPECT_FLOAT_EQ(s2->SharedMaterial().GetFloat(engine::kHitEffectBlend), 0.0f);
  s1->SetColor({0.5f, 0.0f, 0.0f, 1.0f});
  // The blend moves each channel toward white by 0.8: red goes from 0.5 to 0.5 + 0.5 * 0.8 = 0.9,
  // and green from 0 to 0.8.
  const engine::Color flashed = s1->Shade(engine::Color::White());
  EXPECT_NEAR(flashed.r, 0.5f + 0.5f * 0.8f, 1e-5f);
  EXPECT_NEAR(flashed.g, 0.8f, 1e-5f);
}

TEST(MaterialTest, TweensReachTheRealComponents) {
  // The hit flash and a fill bar, as the game drives them.
  engine::Engine engine;
  auto sprite = engine.CreateObject("enemy").AddComponent<engine::SpriteRenderer>();
  auto bar = engine.CreateObject("bar").AddComponent<engine::Image>();
  bar->SetFillAmount(0.0f);
  // The tween finds the float by its name and must write to the sprite's own material, or the
  // flash would show on every sprite sharing the default one.
  engine::TweenManager::Of(engine).MaterialFloatTo(*sprite, "_HitEffectBlend", 0.8f, 0.1f).SetEase(engine::Ease::Linear);
  engine::TweenManager::Of(engine).FillTo(*bar, 0.5f, 0.5f).SetEase(engine::Ease::Linear);
  engine::TweenManager::Of(engine).ColorTo(*sprite, engine::Color(1, 1, 1, 0), 0.3f);
  // With frames of 1/60 s this is 0.5 s, exactly the length of the fill tween, the longest of the
  // three. Only end values are checked, so the easing of the colour tween does not matter.
  engine.RunFrames(30);
  EXPECT_NEAR(sprite->SharedMaterial().GetFloat(engine::kHitEffectBlend), 0.8f, 1e-4f);
  EXPECT_TRUE(sprite->HasOwnMaterial());
  EXPECT_NEAR(bar->FillAmount(), 0.5f, 1e-4f);
  EXPECT_NEAR(sprite->GetColor().a, 0.0f, 1e-4f);
}

TEST(AudioSourceTest, PlaysInRealTimeRestartsAndLoops) {
  engine::Engine engine;
  auto clip = engine::AudioClip::Tone("blip", engine::AudioClip::Wave::Sine, 440, 440, 0.25f);
  EXPECT_NEAR(clip->Length(), 0.25, 1e-3);
  auto source = engine.CreateObject("speaker").AddComponent<engine::AudioSource>(clip);
  source->Play();
  engine.time().SetTimeScale(0.0f);  // paused: sound still runs
  engine.RunFrames(10);
  EXPECT_TRUE(source->IsPlaying());
  // Playing again while the clip still sounds starts it over from zero and counts as a second
  // play.
  source->Play();
  EXPECT_EQ(source->PlayCount(), 2u);
  EXPECT_DOUBLE_EQ(source->PlayPosition(), 0.0);
  // At 1/60 s a frame, 16 frames are about 0.267 s, just past the 0.25 s clip; the 10 frames above
  // were about 0.167 s, still within it.
  engine.RunFrames(16);
  EXPECT_FALSE(source->IsPlaying());
  source->loop = true;
  source->Play();
  // About four lengths of the clip, so only looping can keep it playing.
  engine.RunFrames(60);
  EXPECT_TRUE(source->IsPlaying());
  source->sceneObject().SetActive(false);
  EXPECT_FALSE(source->IsPlaying());
  // A WAV made from the clip has the header and every sample.
  EXPECT_EQ(clip->WavBytes().size(), 44 + clip->Samples().size() * 2);
}

}  // namespace

// --- presses through the engine's pointer ---------------------------------------

namespace {

// Sits on the same object as the collider and counts the press and release calls that reach it.
struct PressRecorder : engine::Component {
  int pressed = 0, released = 0;
  void OnPointerPressed() override { ++pressed; }
  void OnPointerReleased() override { ++released; }
};

// Press and release each get a Step of their own, so the engine sees the pointer down in one frame
// and up in the next.
void Tap(engine::Engine& engine, Vector2 at) {
  engine::Pointer::Of(engine).SetState(at, true);
  engine.Step(1.0 / 60);
  engine::Pointer::Of(engine).SetState(at, false);
  engine.Step(1.0 / 60);
}

TEST(InterfacePointerTest, APressClaimedByTheInterfaceNeverReachesTheColliderBehindIt) {
  engine::Engine engine;
  auto backend = engine::MakeNullBackend();
  ASSERT_TRUE(backend->Start(engine, {}));
  auto& camera = engine.CreateObject("Main Camera");
  camera.SetTag(engine::Camera::kMainCameraTag);
  camera.transform().SetPosition({0, 0, -10});
  camera.AddComponent<engine::Camera>();
  auto& box = engine.CreateObject("box");
  box.AddComponent<engine::BoxCollider>(engine::Vector3(4, 4, 1));
  auto recorder = box.AddComponent<PressRecorder>();

  auto& canvas = engine.CreateObject("Canvas");
  canvas.AddComponent<engine::RectTransform>();
  canvas.AddComponent<engine::Canvas>();
  auto& buttonObject = engine.CreateObject("button", &canvas.transform());
  buttonObject.AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                                           {300, 300});
  buttonObject.AddComponent<engine::Image>();
  auto button = buttonObject.AddComponent<engine::Button>();
  int clicks = 0;
  button->AddListener([&] { ++clicks; });
  // One frame runs before the first tap so that the new objects have been through an update.
  engine.Step(1.0 / 60);

  const Vector2 centre{270, 480};
  Tap(engine, centre);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(recorder->pressed, 0);
  EXPECT_EQ(recorder->released, 0);

  // A press just beside the button lands on the box behind the canvas.
  Tap(engine, {270 + 100, 480});
  // The button is 150 pixels wide here, x 195 to 345, so the tap at x 370 misses it by 25 pixels.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(recorder->pressed, 1);
  EXPECT_EQ(recorder->released, 1);

  buttonObject.SetActive(false);
  Tap(engine, centre);
  // With the button inactive, the same point that clicked it before now reaches the box.
  EXPECT_EQ(recorder->pressed, 2);
}

TEST(InterfacePointerTest, TappingTheDemoButtonCountsAClick) {
  engine::Engine engine(7);
  auto backend = engine::MakeNullBackend();
  ASSERT_TRUE(backend->Start(engine, {}));
  engine.SetBuildList({demo::DemoScene()});
  engine.LoadSceneImmediately(0);
  engine.RunFrames(3);
  // The button: 600 x 180 reference units, 220 up from the bottom; half size here.
  Tap(engine, {270, 960 - 110});
  Tap(engine, {270, 960 - 110});
  Tap(engine, {270, 100});  // the caption takes no presses
  // Compared as a total, not a difference, so the tally has to be zero when the taps begin.
  EXPECT_EQ(demo::Tally().clicks, 2);
  auto caption = engine.Find("Button caption");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetComponent<engine::TextLabel>()->Text(), "Clicks: 2");
}

}  // namespace
