#pragma once
// A pool of copies of one template, reached through their T component. It fills
// itself one copy per frame from its first frame on, grows by `_spawnCount`
// whenever it is found empty, hands copies out first in, first out, and never
// destroys one: idle or in use, every copy stays a child of the pool's object.
//
// A concrete pool derives from GenericPoolManager<ItsComponent>; one that
// overrides OnFirstFrame calls this class's OnFirstFrame to keep the first fill.

#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/component.hpp"
#include "engine/engine.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"
#include "engine/ring_queue.hpp"
#include "engine/routine.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"

namespace Quenvale::Abstracts::Patterns {

template <typename T>
class GenericPoolManager : public engine::Component {
  static_assert(std::is_base_of_v<engine::Component, T>, "pooled items are reached through a component");

 public:
  const engine::Template& PoolPrefab() const { return _prefab; }

  // One copy, activated; the pool grows first when it has none idle. Keep it
  // as the Ref it comes in: it reads empty should the copy be destroyed.
  engine::Ref<T> GetPool() {
    DropDestroyed();
    if (_poolObjects.empty()) GrowPool();
    engine::Ref<T> poolObject = std::move(_poolObjects.front());
    _poolObjects.pop_front();
    poolObject->sceneObject().SetActive(true);
    return poolObject;
  }

  // Takes a copy back: inactive, under the pool, unrotated, at the back of the
  // queue. Each copy must come back exactly once; one already destroyed is
  // let go.
  void SetPool(const engine::Ref<T>& poolObject) {
    if (!poolObject) return;
    poolObject->sceneObject().SetActive(false);
    poolObject->transform().SetParent(&transform(), true);
    poolObject->transform().SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
    _poolObjects.emplace_back(poolObject);
  }

  // Editor values.
  void SetPrefab(engine::Template prefab) { _prefab = std::move(prefab); }
  void SetFirstTimeSpawnCount(int32_t count) { _firstTimeSpawnCount = count; }
  void SetSpawnCount(int32_t count) { _spawnCount = count; }

  size_t IdleCount() const { return _poolObjects.size(); }

 protected:
  GenericPoolManager() = default;

  void OnFirstFrame() override { StartRoutine(FirstFrameFill()); }

 private:
  engine::Routine FirstFrameFill() { co_await InitializePoolAsync(); }

  // One copy now and one more on each following frame; the count is read afresh
  // at every step.
  engine::Routine InitializePoolAsync() {
    for (int32_t j = 0; j < _firstTimeSpawnCount; ++j) {
      MakeCopy();
      co_await engine::NextFrame{};
    }
  }

  void GrowPool() {
    for (int32_t i = 0; i < _spawnCount; ++i) MakeCopy();
    if (_poolObjects.empty())
      throw std::logic_error(Describe() + ": cannot grow with a spawn count of " +
                             std::to_string(_spawnCount));
  }

  void MakeCopy() {
    engine::Ref<engine::SceneObject> copy = engine().Instantiate(_prefab);
    engine::Ref<T> poolObject = copy->GetComponent<T>();
    if (!poolObject) {
      engine().Destroy(*copy);
      throw std::logic_error(Describe() + ": template '" + _prefab.name +
                             "' makes no object with the pooled component");
    }
    copy->SetActive(false);
    copy->transform().SetParent(&transform(), true);
    _poolObjects.emplace_back(poolObject);
  }

  // A copy destroyed by someone else reads empty; it is never handed out.
  void DropDestroyed() {
    while (!_poolObjects.empty() && !_poolObjects.front()) _poolObjects.pop_front();
  }

  int32_t _firstTimeSpawnCount = 10;
  int32_t _spawnCount = 2;
  engine::Template _prefab;
  engine::RingQueue<engine::Ref<T>> _poolObjects;  // the idle copies, oldest first
};

}  // namespace Quenvale::Abstracts::Patterns
