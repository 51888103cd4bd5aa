#pragma once
// A scene singleton: the instance registered last wins, and every instance lives
// and dies with its own scene.

#include "Quenvale/Abstracts/Patterns/SingletonComponent.hpp"

namespace Quenvale::Abstracts::Patterns {

template <typename T>
class SceneSingleton : public SingletonComponent<T> {
 protected:
  SceneSingleton() = default;

  void SetSingleton(T* instance) override { SingletonComponent<T>::SetInstance(instance); }
};

}  // namespace Quenvale::Abstracts::Patterns
