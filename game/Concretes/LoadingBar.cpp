#include "Concretes/LoadingBar.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ease.hpp"
#include "engine/engine.hpp"

namespace {
// Frame times are sums of deltas: 300 frames of 1/60 s may come to a hair under
// five seconds, which must still count as the end.
constexpr double kTimeSlack = 1e-6;
}  // namespace

void LoadingBar::OnFirstFrame() { _sceneToLoad = engine().ActiveSceneIndex() + 1; }

void LoadingBar::OnFrame() {
  if (_loadRequested) return;
  // The first frame counts: the screen has been up for one delta when it is drawn.
  _elapsed += engine().time().DeltaSeconds();
  const double share = std::min(1.0, (_elapsed + kTimeSlack) / kLoadingSeconds);
  Show(engine::EaseValue(engine::Ease::OutQuad, static_cast<float>(share)));
  if (share < 1.0) return;
  // Loaded at the end of this frame, the one that shows the full bar and 100%.
  _loadRequested = true;
  engine().LoadScene(_sceneToLoad);
}

void LoadingBar::Show(float progress) {
  if (engine::Image* bar = _loadingBar.Get()) bar->SetFillAmount(progress);
  if (engine::TextLabel* text = _loadingBarText.Get())
    text->SetText(std::to_string(static_cast<int32_t>(progress * 100.0f)) + "%");
}
