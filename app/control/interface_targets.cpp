// Where a tap target is on screen: the centre of its button, while it is shown,
// interactable and not covered by another element (the press would land there).

#include <algorithm>

#include "Concretes/UIManager.hpp"
#include "control/interface_view.hpp"
#include "control/targets.hpp"
#include "engine/pointer.hpp"
#include "engine/camera.hpp"

namespace control {

// Searches depth first, parent before children and children in their order, so when two objects
// share a name the first one met on that path wins. Activity is not checked: a hidden object can
// be returned, and callers that need a shown one must check that themselves.
engine::SceneObject* FindInTree(engine::SceneObject& root, const std::string& name) {
  if (root.Name() == name) return &root;
  for (engine::Transform* child : root.transform().Children())
    if (engine::SceneObject* found = FindInTree(child->sceneObject(), name)) return found;
  return nullptr;
}

namespace {

// An empty panel reference or a name absent from its tree gives null rather than a dereference.
// The search stays inside one panel, which is what keeps the "Close Button" of the win panel apart
// from that of the lose panel.
engine::Button* ButtonUnder(const engine::Ref<engine::SceneObject>& panel, const std::string& name) {
  engine::SceneObject* p = panel.Get();
  engine::SceneObject* o = p ? FindInTree(*p, name) : nullptr;
  return o ? o->GetComponent<engine::Button>().Get() : nullptr;
}

engine::Button* ButtonOf(const engine::Component* component) {
  return component ? component->GetComponent<engine::Button>().Get() : nullptr;
}

}  // namespace

std::vector<RoguelikeCard*> OfferedCards(engine::Engine& /*engine*/) {
  std::vector<RoguelikeCard*> cards;
  UIManager* ui = UIManager::Instance();
  if (!ui) return cards;
  for (auto& card : ui->_roguelikeCards)
    if (RoguelikeCard* c = card.Get(); c && c->sceneObject().ActiveInHierarchy()) cards.push_back(c);
  // The order gives the `card:N` targets their meaning: cards at x 300, 100 and 200 come back as
  // 100, 200, 300, so `card:0` is the one at 100. Being stable, the sort leaves cards at the same
  // x in the order of UIManager's list.
  std::stable_sort(cards.begin(), cards.end(), [](RoguelikeCard* a, RoguelikeCard* b) {
    return a->transform().Position().x < b->transform().Position().x;
  });
  return cards;
}

// A null result covers a missing UIManager, an unknown target name and a control the scene lacks.
// TapTargetScreenPoint reports them all as "not shown".
engine::Button* FindTargetButton(engine::Engine& engine, const std::string& target) {
  UIManager* ui = UIManager::Instance();
  if (!ui) return nullptr;
  if (target == "buy") return ui->_gearBuyButton.Get();
  if (target == "pause") {
    engine::Ref<engine::SceneObject> o = engine.Find("Pause Button");
    return o ? o->GetComponent<engine::Button>().Get() : nullptr;
  }
  if (target == "resume") return ButtonUnder(ui->_pausePanel, "Resume Button");
  if (target == "sound") return ButtonOf(ui->_soundImage.Get());
  if (target == "music") return ButtonOf(ui->_musicImage.Get());
  if (target == "win_close") return ButtonUnder(ui->_winPanel, "Close Button");
  if (target == "lose_close") return ButtonUnder(ui->_losePanel, "Close Button");
  if (target == "chest_close") return ButtonUnder(ui->_roguelikeCardPanel, "Skip Button");
  if (target == "store_close") return ButtonOf(ui->_storeFightButton.Get());
  if (target.rfind("card:", 0) == 0) {
    // The index counts from zero, so `card:2` gives '2' - '0' = 2, the third card. A character
    // below '0' goes negative and wraps to a huge size_t, which the bound check below refuses.
    const size_t index = static_cast<size_t>(target.back() - '0');
    const std::vector<RoguelikeCard*> cards = OfferedCards(engine);
    if (!ui->_roguelikeCardPanel || !ui->_roguelikeCardPanel->ActiveInHierarchy() || index >= cards.size())
      return nullptr;
    return ButtonOf(cards[index]);
  }
  return nullptr;
}

// The checks run in order: shown, interactable, on the screen, not covered. The first that fails
// sets `error` and ends the call; on success `error` is left untouched.
std::optional<engine::Vector2> TapTargetScreenPoint(engine::Engine& engine, const std::string& target,
                                                    std::string& error) {
  engine::Button* button = FindTargetButton(engine, target);
  if (!button || !button->IsActiveAndEnabled()) {
    error = "target '" + target + "' is not shown";
    return std::nullopt;
  }
  if (!button->Interactable()) {
    error = "target '" + target + "' is not interactable";
    return std::nullopt;
  }
  auto& ui = engine.Service<engine::UISystem>();
  const engine::Screen& screen = engine::Screen::Of(engine);
  // Layout comes before both the rectangle and the hit test, so the two work from positions laid
  // out for the same screen size.
  ui.Layout(screen.Width(), screen.Height());
  auto rect = button->GetComponent<engine::RectTransform>();
  const engine::Vector2 centre = rect->ScreenRect().Center();
  // A finger reaches only what the screen shows.
  if (!screen.Contains(centre)) {
    error = "target '" + target + "' is off the screen";
    return std::nullopt;
  }
  // The press goes to whatever is on top there; a covered control cannot be tapped.
  engine::Image* hit = ui.HitTest(centre);
  // The topmost image need not be the button's own: climbing to its parent button lets an icon
  // drawn inside the button count as the button. An image of another button, or of none, means
  // covered.
  if (!hit || hit->GetComponentInParent<engine::Button>() != button) {
    error = "target '" + target + "' is covered by another element";
    return std::nullopt;
  }
  return centre;
}

}  // namespace control
