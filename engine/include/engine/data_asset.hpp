#pragma once
// A data asset: a plain object of editor-set values that lives outside any scene
// and is shared by everything that refers to it. Loading an asset enables it;
// unloading disables it.
//
//   auto event = engine::LoadAsset<MyEvent>("OnBossDefeated");   // OnEnabled runs
//   listener.SetEvent(event.get());                              // Ref<MyEvent> inside
//   event.reset();                                               // OnDisabled, then freed

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/ref.hpp"

namespace engine {

class DataAsset : public Object {
 public:
  DataAsset() = default;
  ~DataAsset() override = default;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool IsLoaded() const { return loaded_; }
  // Each is a no-op when the asset already is in that state. An exception from
  // OnEnabled or OnDisabled is logged and ends only that call.
  void Load();
  void Unload();

 protected:
  virtual void OnEnabled() {}
  virtual void OnDisabled() {}

 private:
  std::string name_;
  bool loaded_ = false;
};

// Makes an asset and loads it. Dropping the last pointer unloads it, then frees it.
template <typename T, typename... Args>
std::shared_ptr<T> LoadAsset(std::string name, Args&&... args) {
  static_assert(std::is_base_of_v<DataAsset, T>, "assets derive from engine::DataAsset");
  std::shared_ptr<T> asset(new T(std::forward<Args>(args)...), [](T* a) {
    a->Unload();
    delete a;
  });
  asset->SetName(std::move(name));
  asset->Load();
  return asset;
}

}  // namespace engine
