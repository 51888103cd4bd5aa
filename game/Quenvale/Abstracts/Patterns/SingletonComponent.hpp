#pragma once
// Base of the components that have one globally reachable instance per class.
// T is the derived class itself: class GameManager : SceneSingleton<GameManager>.

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace Quenvale::Abstracts::Patterns {

template <typename T>
class SingletonComponent : public engine::Component {
 public:
  // The registered instance, or null. It reads null once that instance has been
  // destroyed, so a stale manager from an unloaded scene is never reached.
  static T* Instance() { return instance_.Get(); }

 protected:
  SingletonComponent() = default;

  static void SetInstance(T* instance) { instance_ = engine::Ref<T>(instance); }

  // Registers `instance` by the rule of the concrete base. Each manager calls it
  // with itself as the first thing in its creation step.
  virtual void SetSingleton(T* instance) = 0;

 private:
  // One per concrete T, since every T makes its own class from this template.
  static inline engine::Ref<T> instance_;
};

}  // namespace Quenvale::Abstracts::Patterns
