#include "Concretes/LoadingBar.hpp"

#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine.hpp"
#include "engine/tween.hpp"

void LoadingBar::OnFirstFrame() {
  // One record for both callbacks: the scene to load and the bar that loads it.
  struct Loading {
    int32_t sceneToLoad;
    engine::Ref<LoadingBar> owner;
  };
  auto loading = std::make_shared<Loading>(Loading{engine().ActiveSceneIndex() + 1, this});
  if (engine::Image* bar = _loadingBar.Get()) {
    Tweens(*this).FillTo(*bar, 1.0f, 5.0f).OnComplete([loading] {
      if (LoadingBar* owner = loading->owner.Get()) owner->engine().LoadScene(loading->sceneToLoad);
    });
  }
  engine::TextLabel* text = _loadingBarText.Get();
  if (!text) return;
  auto shown = std::make_shared<float>(0.0f);
  Tweens(*this).FloatTo(*text, [shown] { return *shown; },
                   [shown, text](float value) {
                     *shown = value;
                     text->SetText(std::to_string(static_cast<int32_t>(value)) + "%");
                   },
                   100.0f, 5.0f);
}
