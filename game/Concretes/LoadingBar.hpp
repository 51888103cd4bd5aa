#pragma once
// The loading screen: a bar that fills over five seconds (out-quad) with its
// percentage beside it, then the next scene of the build order (the level) loads.
//
// It follows the frames' own time rather than tweens made on its first frame:
// those would start moving one frame later, so the bar lagged a frame and the
// scene loaded before the label had shown 100%.

#include <cstdint>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

class LoadingBar : public engine::Component {
 public:
  static constexpr double kLoadingSeconds = 5.0;

  // Editor values.
  engine::Ref<engine::Image> _loadingBar;
  engine::Ref<engine::TextLabel> _loadingBarText;

  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void Show(float progress);

  int32_t _sceneToLoad = 0;
  double _elapsed = 0.0;
  bool _loadRequested = false;
};
