#include <gtest/gtest.h>

#include "support/board_fixture.hpp"

namespace {

using testing_support::BoardFixture;

TEST(BoardChainProbe, Rates) {
  BoardFixture f(2);
  f.PlaceGear(16, 2);
  f.PlaceGear(17, 3);
  f.Step(10);
  auto* axe = static_cast<WeaponGear*>(f.GearAt(14));
  auto* r16 = f.GearAt(16)->GetComponent<GearRotater>();
  auto* r17 = f.GearAt(17)->GetComponent<GearRotater>();
  const auto a0 = axe->FillStepCount();
  const auto s16 = r16->StepCount(), s17 = r17->StepCount();
  f.StepSeconds(10);
  printf("count %d axe steps %u 16: %u 17: %u throws %u\n", f.Board().ActiveGearCount(), axe->FillStepCount() - a0,
         r16->StepCount() - s16, r17->StepCount() - s17, axe->ThrowRequestCount());
}

}  // namespace
