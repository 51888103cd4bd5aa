// The interface: the head-up display (balances, level, wave and its progress,
// the reward indicator, pause), the buy-gear button, the coin burst, the pause,
// win and lose panels, the card panel with every card, the gear store's fight
// button, the tutorial hints, the hand icon that follows the pointer; and the
// managers behind them (UIManager, TutorialManager, AudioManager).

#include <array>
#include <stdexcept>
#include <string>

#include "Concretes/GameManager.hpp"
#include "Concretes/MouseHandIcon.hpp"
#include "Concretes/RoguelikeCard.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/TutorialManager.hpp"
#include "Concretes/UIManager.hpp"
#include "data/content_tables.hpp"
#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "engine/pointer.hpp"
#include "engine/tween.hpp"
#include "draw_layers.hpp"
#include "interface/row_layout.hpp"
#include "interface/sound_bank.hpp"
#include "interface/ui_kit.hpp"
#include "level/feedback_effects.hpp"
#include "level/level_scene.hpp"

namespace content {

namespace {

using engine::Vector2;
using namespace ui_kit;
namespace colours = ui_kit::colours;

constexpr Vector2 kTop{0.5f, 1.0f};
constexpr Vector2 kTopLeft{0.0f, 1.0f};
constexpr Vector2 kCentre{0.5f, 0.5f};
// The buy button's centre, from the canvas centre: below the board's bottom row, beside the trash.
constexpr Vector2 kBuyButtonCentre{160, -852};
// The top of the store's free offer (its third slot), from the canvas centre.
constexpr Vector2 kFreeStoreOfferCentre{300, 600};
// The one cell in which the tutorial's gears settle.
constexpr int kTutorialCell = 13;

// Bobs a tutorial hand up and down while its hint shows.
class Bob : public engine::Component {
 public:
  void OnEnabled() override {
    auto rect = GetComponent<engine::RectTransform>();
    if (!rect) return;
    if (!started_) base_ = rect->AnchoredPosition();
    started_ = true;
    rect->SetAnchoredPosition(base_);
    tween_.Kill();
    tween_ = Tweens(*this)
                 .FloatTo(*rect, [this] { return offset_; },
                          [this, rect](float v) {
                            offset_ = v;
                            rect->SetAnchoredPosition(base_ + Vector2(0, -v));
                          },
                          36.0f, 0.45f)
                 .SetLoops(-1, engine::LoopType::Yoyo);
  }
  void OnDisabled() override {
    tween_.Kill();
    offset_ = 0.0f;
  }

 private:
  engine::Tween tween_;
  Vector2 base_{0, 0};
  float offset_ = 0.0f;
  bool started_ = false;
};

// Moves a tutorial hand from one board slot to another and again, showing the
// drag the hint asks for. The slots are found when the hint shows, since the
// board lays out its grid on its first frame; the hand follows their place on
// the screen through the main camera, as the coin burst does.
class GlideBetweenSlots : public engine::Component {
 public:
  int fromBottomSlot = 0;
  int toGridSlot = 0;

  void OnEnabled() override {
    tween_.Kill();
    const SlotManager* board = SlotManager::Instance();
    const engine::Camera* camera = engine::Camera::Main();
    engine::RectTransform* rect = GetComponent<engine::RectTransform>().Get();
    if (!board || !camera || !rect) return;
    const auto bottom = board->BottomSlots();
    const Slot* to = board->GridSlot(toGridSlot);
    if (fromBottomSlot >= static_cast<int>(bottom.size()) || !to) return;
    const engine::Vector3 a = camera->WorldToViewportPoint(bottom[static_cast<size_t>(fromBottomSlot)]->transform().Position());
    const engine::Vector3 b = camera->WorldToViewportPoint(to->transform().Position());
    from_ = {a.x, a.y};
    to_ = {b.x, b.y};
    progress_ = 0.0f;
    Place(rect, 0.0f);
    tween_ = Tweens(*this)
                 .FloatTo(*rect, [this] { return progress_; },
                          [this, rect](float t) {
                            progress_ = t;
                            Place(rect, t);
                          },
                          1.0f, 1.1f)
                 .SetLoops(-1, engine::LoopType::Restart);
  }
  void OnDisabled() override { tween_.Kill(); }

 private:
  void Place(engine::RectTransform* rect, float t) {
    const Vector2 at = from_ + (to_ - from_) * t;
    rect->SetAnchors(at, at);
    rect->SetAnchoredPosition({0, 0});
  }

  engine::Tween tween_;
  Vector2 from_{0, 0};
  Vector2 to_{0, 0};
  float progress_ = 0.0f;
};

// Shows the store's fight button while the gear store is open: the store chest
// has been reached and the scenery stands.
class FightButtonShown : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> button;
  void OnLateFrame() override {
    const GameManager* game = GameManager::Instance();
    engine::SceneObject* b = button.Get();
    if (!game || !b) return;
    const engine::SceneObject* store1 = game->StoreChest();
    const engine::SceneObject* store2 = game->StoreChest2();
    const bool atStore = (store1 && store1->ActiveSelf()) || (store2 && store2->ActiveSelf());
    const bool open = atStore && !game->IsEnvironmentMoving();
    if (b->ActiveSelf() != open) b->SetActive(open);
  }
};

// The hand icon shows once the pointer has moved or pressed, not parked in a
// corner of the screen before any input.
class ShowOnPointer : public engine::Component {
 public:
  engine::Ref<engine::Image> image;
  void OnFrame() override {
    engine::Image* i = image.Get();
    if (!i || i->Enabled()) return;
    const auto& pointer = engine::Pointer::Of(engine());
    if (pointer.Held() || pointer.Position() != Vector2(0, 0)) i->SetEnabled(true);
  }
};

engine::SceneObject& Shade(engine::Engine& e, const std::string& name, engine::Transform& parent) {
  auto& shade = Stretched(e, name, parent);
  // Takes presses, so the world behind an open panel hears nothing.
  shade.AddComponent<engine::Image>(nullptr, colours::kShade);
  return shade;
}

// An icon and an amount side by side, on a dark pill.
engine::TextLabel& AmountPill(engine::Engine& e, const std::string& name, engine::Transform& parent, Vector2 anchor,
                              Vector2 position, const std::string& icon, engine::SceneObject** iconObject = nullptr) {
  auto& pill = Element(e, name, parent, anchor, position, {300, 90}, {0.0f, 0.5f});
  Picture(pill, Art("pill"));
  auto& picture = Element(e, name + " Icon", pill.transform(), {0.0f, 0.5f}, {-4, 0}, {96, 96}, {0.0f, 0.5f});
  Picture(picture, Art(icon));
  if (iconObject) *iconObject = &picture;
  auto& label = Element(e, name + " Text", pill.transform(), {0.0f, 0.5f}, {104, 2}, {184, 80}, {0.0f, 0.5f});
  return Text(label, "0", 56, colours::kText, engine::TextAlignment::Left);
}

// A hint: a banner with its caption, and a hand that points at `handAt` (from
// the canvas centre) and bobs there.
engine::SceneObject& Hint(engine::Engine& e, const std::string& name, engine::Transform& parent, Vector2 bannerAt,
                          const std::string& caption, Vector2 handAt, engine::SceneObject** handObject = nullptr) {
  auto& hint = Stretched(e, name, parent);
  auto& banner = Element(e, "Banner", hint.transform(), kCentre, bannerAt, {860, 120});
  Picture(banner, Art("banner"));
  Text(Element(e, "Caption", banner.transform(), kCentre, {0, 2}, {820, 100}), caption, 58, colours::kInk);
  // The fingertip is the hand's pivot, so the hand points at `handAt`.
  auto& hand = Element(e, "Hand", hint.transform(), kCentre, handAt, {120, 140}, {0.45f, 0.92f});
  Picture(hand, Art("hand"));
  if (handObject) {
    *handObject = &hand;
  } else {
    hand.AddComponent<Bob>();
  }
  hint.SetActive(false);
  return hint;
}

// A hint whose hand drags from the first bottom slot to the tutorial's cell.
engine::SceneObject& DragHint(engine::Engine& e, const std::string& name, engine::Transform& parent, Vector2 bannerAt,
                              const std::string& caption) {
  engine::SceneObject* hand = nullptr;
  auto& hint = Hint(e, name, parent, bannerAt, caption, {0, 0}, &hand);
  auto& glide = *hand->AddComponent<GlideBetweenSlots>();
  glide.fromBottomSlot = 0;
  glide.toGridSlot = kTutorialCell;
  return hint;
}

RoguelikeCard& CardFace(engine::Engine& e, engine::Transform& parent, const CardRow& row) {
  auto& o = Element(e, "Card " + row.name, parent, kCentre, {0, 0}, {320, 500});
  o.AddComponent<engine::Image>(Art("card_face"));
  auto& button = *o.AddComponent<engine::Button>();
  std::shared_ptr<engine::Sprite> picture = Art(row.picture);
  if (!picture) throw std::runtime_error("cards.json " + row.name + ".picture: no " + row.picture + ".svg in content/art/");
  Picture(Element(e, "Picture", o.transform(), kTop, {0, -134}, {200, 200}), picture);
  Text(Element(e, "Effect", o.transform(), kTop, {0, -290}, {300, 60}), row.caption, 38, colours::kInk);
  auto& card = *o.AddComponent<RoguelikeCard>();
  card._roguelikeCardType = row.type;
  card._effect = row.effect;
  card._effectAmount = row.amount;
  card._maxUpgradeCount = row.maxUpgradeCount;
  card._pickSound = row.pickSound;
  card._enabledStarSprite = Art("star_on");
  card._disabledStarSprite = Art("star_off");
  // A star for every pick, in a row centred on the card.
  for (int32_t i = 0; i < row.maxUpgradeCount; ++i) {
    const float along = static_cast<float>(i) - 0.5f * static_cast<float>(row.maxUpgradeCount - 1);
    auto& star = Element(e, "Star " + std::to_string(i), o.transform(), kTop, {along * 72.0f, -362}, {64, 64});
    card._starImages.emplace_back(&Picture(star, Art("star_off")));
  }
  auto& price = Element(e, "Price", o.transform(), {0.5f, 0.0f}, {0, 62}, {272, 76});
  Picture(Element(e, "Gem", price.transform(), {0.0f, 0.5f}, {62, 0}, {64, 64}), Art("gem"));
  card._priceText = &Text(Element(e, "Amount", price.transform(), kCentre, {30, 2}, {150, 70}), "40", 50, colours::kGold);
  engine::Ref<RoguelikeCard> self(&card);
  button.AddListener([self] {
    if (self) self->PickRoguelikeCard();
  });
  o.SetActive(false);
  return card;
}

// Calls `method` on the scene's interface manager, the editor-bound way.
template <void (UIManager::*Method)()>
std::function<void()> OnUi() {
  return [] {
    if (UIManager* ui = UIManager::Instance()) (ui->*Method)();
  };
}

void BuildHud(engine::Engine& e, engine::Transform& root, UIManager& ui) {
  Picture(Element(e, "HUD Bar", root, kTop, {0, 0}, {1080, 230}, {0.5f, 1.0f}), Art("hud_bar"));
  engine::SceneObject* coinIcon = nullptr;
  ui._coinText = AmountPill(e, "Coin", root, kTopLeft, {40, -62}, "coin", &coinIcon);
  ui._coinImage = coinIcon->GetComponent<engine::RectTransform>();
  ui._gemText = AmountPill(e, "Gem", root, kTopLeft, {370, -62}, "gem");
  // What the counts gain or lose, just below the bar, over the sky.
  auto changeText = [&](const char* name, float x, std::function<int()> amount, const engine::Color& gain) {
    auto& o = Element(e, name, root, kTopLeft, {x, -290}, {260, 70});
    Text(o, "", 56, gain);
    o.AddComponent<CurrencyChangeText>(std::move(amount), gain, engine::Color{1.0f, 0.5f, 0.45f, 1.0f});
  };
  changeText("Coin Change", 190, [] { return GameManager::Instance() ? GameManager::Instance()->Coin() : 0; },
             colours::kGold);
  changeText("Gem Change", 520, [] { return GameManager::Instance() ? GameManager::Instance()->Gem() : 0; },
             engine::Color{0.55f, 0.9f, 1.0f, 1.0f});
  CaptionedButton(e, "Pause Button", root, {1.0f, 1.0f}, {-86, -66}, {110, 110}, "pause", "", 0, OnUi<&UIManager::PauseGame>());

  ui._levelText = Text(Element(e, "Level", root, kTopLeft, {40, -170}, {240, 70}, {0.0f, 0.5f}), "Level 1", 54,
                       colours::kText, engine::TextAlignment::Left);
  auto& bar = Element(e, "Wave Progress", root, kTopLeft, {280, -170}, {600, 56}, {0.0f, 0.5f});
  Picture(bar, nullptr, colours::kBarBack);
  auto& fill = Stretched(e, "Fill", bar.transform());
  auto& fillImage = Picture(fill, nullptr, colours::kBarFill);
  fillImage.fillMethod = engine::FillMethod::Horizontal;
  fillImage.SetFillAmount(0.0f);
  ui._waveProgressImage = fillImage;
  ui._waveText = Text(Element(e, "Wave", bar.transform(), kCentre, {0, 2}, {600, 56}), "Wave 1/8", 42);
  auto& chest = Element(e, "Chest Indicator", root, kTopLeft, {950, -170}, {100, 100});
  Picture(chest, Art("chest_indicator"));
  ui._chestUI = chest;
  auto& store = Element(e, "Store Indicator", root, kTopLeft, {950, -170}, {100, 100});
  Picture(store, Art("store_indicator"));
  store.SetActive(false);
  ui._storeChestUI = store;

  // The buy-gear button stands below the board's bottom row, beside the trash.
  auto& buy = CaptionedButton(e, "Buy Gear Button", root, kCentre, kBuyButtonCentre, {400, 150}, "buy_enabled", "",
                              0, OnUi<&UIManager::BuyGear>());
  Text(Element(e, "Caption", buy.transform(), kCentre, {61, 30}, {220, 50}), "BUY", 46);
  ui._gearPriceText = Text(Element(e, "Price", buy.transform(), kCentre, {61, -25}, {220, 44}), "10", 40, colours::kGold);
  ui._gearBuyButton = buy;
  ui._gearBuyButtonEnableSprite = Art("buy_enabled");
  ui._gearBuyButtonDisableSprite = Art("buy_disabled");

  // The gear store's fight button, shown while the store is open.
  // Just below the store's panel, on the battlefield's ground.
  auto& fight = CaptionedButton(e, "Store Fight Button", root, kCentre, {0, 262}, {380, 126}, "button_orange",
                                "FIGHT!", 56, OnUi<&UIManager::CloseGearStore>());
  ui._storeFightButton = fight.GetComponent<engine::RectTransform>();
  fight.sceneObject().SetActive(false);
  root.sceneObject().AddComponent<FightButtonShown>()->button = &fight.sceneObject();

  // The coin burst: its anchors are moved to where an enemy fell.
  auto& burst = Element(e, "Coin Particle", root, kCentre, {0, 0}, {10, 10});
  auto& emitter = *burst.AddComponent<engine::UIParticleEmitter>();
  emitter.sprite = Art("coin_particle");
  emitter.color = engine::Color::White();
  emitter.target = ui._coinImage;
  ui._coinParticle = emitter;
}

void BuildPanels(engine::Engine& e, engine::Transform& root, UIManager& ui) {
  // Pause.
  auto& pause = Shade(e, "Pause Panel", root);
  auto& pauseBox = Element(e, "Box", pause.transform(), kCentre, {0, 0}, {820, 900});
  Picture(pauseBox, Art("panel_pause"));
  Text(Element(e, "Title", pauseBox.transform(), kTop, {0, -88}, {700, 120}), "Paused", 88);
  auto switchRow = [&](const std::string& name, float y, auto method) -> engine::Image& {
    Text(Element(e, name + " Label", pauseBox.transform(), kTop, {-120, y}, {340, 100}, {0.5f, 0.5f}), name, 64,
         colours::kText, engine::TextAlignment::Left);
    auto& button = CaptionedButton(e, name + " Switch", pauseBox.transform(), kTop, {200, y}, {200, 100}, "switch_on", "",
                                   0, method);
    return *button.template GetComponent<engine::Image>();
  };
  ui._soundImage = switchRow("Sound", -300, OnUi<&UIManager::ToggleSoundUI>());
  ui._musicImage = switchRow("Music", -460, OnUi<&UIManager::ToggleMusicUI>());
  CaptionedButton(e, "Resume Button", pauseBox.transform(), {0.5f, 0.0f}, {0, 150}, {420, 150}, "button_green", "Resume",
                  64, OnUi<&UIManager::ResumeGame>());
  ui._onSprite = Art("switch_on");
  ui._offSprite = Art("switch_off");
  pause.SetActive(false);
  ui._pausePanel = pause;

  // Win and lose.
  auto resultPanel = [&](const std::string& name, const std::string& art, const std::string& title,
                         const std::string& buttonArt, const std::string& buttonCaption, auto method,
                         engine::Ref<engine::TextLabel>& coinText, engine::Ref<engine::TextLabel>& gemText,
                         engine::Ref<engine::TextLabel>* description) -> engine::SceneObject& {
    auto& panel = Shade(e, name, root);
    auto& box = Element(e, "Box", panel.transform(), kCentre, {0, 0}, {860, 1100});
    Picture(box, Art(art));
    Text(Element(e, "Title", box.transform(), kTop, {0, -88}, {780, 120}), title, 92);
    if (description) {
      *description = Text(Element(e, "Description", box.transform(), kTop, {0, -300}, {760, 190}), "", 64);
    } else {
      Text(Element(e, "Subtitle", box.transform(), kTop, {0, -300}, {760, 190}), "Level cleared!", 64);
    }
    coinText = AmountPill(e, "Coin", box.transform(), kTop, {-150, -500}, "coin");
    gemText = AmountPill(e, "Gem", box.transform(), kTop, {-150, -630}, "gem");
    CaptionedButton(e, "Close Button", box.transform(), {0.5f, 0.0f}, {0, 150}, {420, 150}, buttonArt, buttonCaption, 60,
                    method);
    panel.AddComponent<PanelEntrance>(box);
    panel.SetActive(false);
    return panel;
  };
  ui._winPanel = resultPanel("Win Panel", "panel_win", "Victory!", "button_green", "Continue",
                             OnUi<&UIManager::DisableWinPanel>(), ui._winCoinText, ui._winGemText, nullptr);
  ui._losePanel = resultPanel("Lose Panel", "panel_lose", "Defeated", "button_red", "Try Again",
                              OnUi<&UIManager::DisableLosePanel>(), ui._loseCoinText, ui._loseGemText,
                              &ui._loseDescriptionText);

  // The card chest: every card, of which a chest shows up to three; or skip the
  // card and let the gears spin faster for the next wave's start.
  auto& cards = Shade(e, "Roguelike Card Panel", root);
  Text(Element(e, "Title", cards.transform(), kCentre, {0, 440}, {1000, 120}), "Pick an upgrade", 84);
  auto& row = Element(e, "Cards", cards.transform(), kCentre, {0, 90}, {1040, 500});
  row.AddComponent<RowLayout>();
  ui._roguelikeCardsParent = row.GetComponent<engine::RectTransform>();
  for (const CardRow& card : Tables().cards) ui._roguelikeCards.emplace_back(&CardFace(e, row.transform(), card));
  CaptionedButton(e, "Skip Button", cards.transform(), kCentre, {0, -320}, {420, 150}, "button_grey", "Skip", 60, [] {
    UIManager* ui = UIManager::Instance();
    if (ui && ui->IsRoguelikeCardPanelEnabled()) ui->DisableRoguelikeCardPanel(true);
  });
  Text(Element(e, "Skip Hint", cards.transform(), kCentre, {0, -440}, {1000, 70}), "Skip: gears spin faster for 13 s", 44);
  cards.SetActive(false);
  ui._roguelikeCardPanel = cards;
}

void BuildTutorial(engine::Engine& e, engine::Transform& root, TutorialManager& tutorial) {
  // The banners stand on the battlefield's ground, above the board.
  const Vector2 banner{0, 300};
  tutorial._buyTutorial = Hint(e, "Buy Tutorial", root, banner, "Tap BUY to get a gear", kBuyButtonCentre);
  tutorial._moveTutorial = DragHint(e, "Move Tutorial", root, banner, "Drag the gear onto the board");
  tutorial._secondBuyTutorial = Hint(e, "Second Buy Tutorial", root, banner, "Buy one more gear", kBuyButtonCentre);
  tutorial._mergeTutorial = DragHint(e, "Merge Tutorial", root, banner, "Drop it on the same gear to merge");
  tutorial._gearStoreTutorial =
      Hint(e, "Gear Store Tutorial", root, {0, 136}, "Drag a gear out: one is FREE", kFreeStoreOfferCentre);
}

void BuildHandIcon(engine::Engine& e) {
  auto& canvas = CreateCanvas(e, "Pointer Icon Canvas", draw_layers::kPointerCanvas);
  // An arrow of its own, not the tutorial's hand; its tip is the pointer's place.
  // In reference units, so it grows with the screen.
  auto& o = Element(e, "Pointer Icon", canvas.transform(), kTopLeft, {0, 0}, {64, 80}, {0.08f, 0.95f});
  auto& image = Picture(o, Art("pointer"));
  image.raycastTarget = false;
  image.SetEnabled(false);
  auto& hand = *o.AddComponent<MouseHandIcon>();
  hand.rectTransform = o.GetComponent<engine::RectTransform>();
  hand.handIcon = Art("pointer");
  hand.clickIcon = Art("pointer_pressed");
  hand.handImage = image;
  o.AddComponent<ShowOnPointer>()->image = image;
}

}  // namespace

void BuildInterface(LevelParts& parts) {
  engine::Engine& e = parts.engine;
  BuildSounds(e);
  auto& hud = CreateCanvas(e, "HUD Canvas", draw_layers::kHudCanvas);
  auto& ui = *hud.AddComponent<UIManager>();
  BuildHud(e, hud.transform(), ui);
  auto& tutorialCanvas = CreateCanvas(e, "Tutorial Canvas", draw_layers::kHintCanvas);
  auto& tutorial = *tutorialCanvas.AddComponent<TutorialManager>();
  BuildTutorial(e, tutorialCanvas.transform(), tutorial);
  auto& panels = CreateCanvas(e, "Panel Canvas", draw_layers::kPanelCanvas);
  BuildPanels(e, panels.transform(), ui);
  BuildHandIcon(e);
}

}  // namespace content
