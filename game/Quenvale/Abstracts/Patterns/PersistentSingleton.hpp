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
      this->engine().MarkSurvivesSceneLoad(this->sceneObject());
    } else {
      this->engine().Destroy(this->sceneObject());
    }
  }
};

}  // namespace Quenvale::Abstracts::Patterns
