#pragma once
// A plain numbered gear. On release it merges into the nearest equal gear, goes
// into the trash, moves into the nearest free slot, or goes back where it was.

#include "Concretes/GearBase.hpp"

class Gear : public GearBase {
 public:
  void OnFirstFrame() override { UpdateValueText(true); }
  void OnPointerReleased() override;
};
