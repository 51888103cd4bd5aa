#pragma once
// A singleton that outlives scene loads: the first instance is kept and marked to
// survive; a later one destroys its own object, unless the first is gone.

#include "Quenvale/Abstracts/Patterns/SingletonComponent.hpp"
#include "engine/engine.hpp"
#include "engine/scene_object.hpp"

namespace Quenvale::Abstracts::Patterns {

template <typename T>
class PersistentSingleton : public SingletonComponent<T> {
 protected:
  PersistentSingleton() = default;

  // The object marked or destroyed is the one carrying this component; callers
  // pass themselves, so it is also the argument's.
  void SetSingleton(T* instance) override {
    if (SingletonComponent<T>::Instance() == nullptr) {
      SingletonComponent<T>::SetInstance(instance);
      // Only this object survives, not the hierarchy it sits in: it leaves its
      // parent (keeping its place in the world), as an object whose parent
      // is unloaded could not outlive it.
      this->transform().SetParent(nullptr, true);
      this->engine().MarkSurvivesSceneLoad(this->sceneObject());
    } else {
      this->engine().Destroy(this->sceneObject());
    }
  }
};

}  // namespace Quenvale::Abstracts::Patterns
