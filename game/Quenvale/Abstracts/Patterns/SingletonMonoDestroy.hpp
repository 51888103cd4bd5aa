#pragma once
// A scene singleton: the instance registered last wins, and every instance lives
// and dies with its own scene.

#include "Quenvale/Abstracts/Patterns/SingletonMonoObject.hpp"

namespace Quenvale::Abstracts::Patterns {

template <typename T>
class SingletonMonoDestroy : public SingletonMonoObject<T> {
 protected:
  SingletonMonoDestroy() = default;

  void SetSingleton(T* instance) override { SingletonMonoObject<T>::SetInstance(instance); }
};

}  // namespace Quenvale::Abstracts::Patterns
