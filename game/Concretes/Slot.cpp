#include "Concretes/Slot.hpp"

#include "Concretes/GearBase.hpp"
#include "engine/engine.hpp"

void Slot::SetChildGear(GearBase* childGear) {
  _childGear = childGear;
  _isEmpty = childGear == nullptr;
}

void Slot::DestroyChildGear() {
  GearBase* gear = _childGear.Get();
  if (!gear) return;
  engine().Destroy(gear->sceneObject());
  _childGear.Reset();
  _isEmpty = true;
}
