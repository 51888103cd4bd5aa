#pragma once
// The loading screen: a bar that fills over five seconds with its percentage
// beside it, then the next scene of the build order (the level) loads.

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

class LoadingBar : public engine::Component {
 public:
  // Editor values.
  engine::Ref<engine::Image> _loadingBar;
  engine::Ref<engine::TextLabel> _loadingBarText;

  void OnFirstFrame() override;
};
