#pragma once
// An ordered list of (object, member) targets called with the same arguments:
// the responses an author wires to an object in the editor, and handlers that
// code adds and removes.
//
//   engine::Delegate<const std::any&> onValue;
//   onValue.Add(&door, &Door::Open);     // void Door::Open(const std::any&)
//   onValue.Invoke(std::any(3));
//
// Unlike engine::Event, nothing is caught here: the first exception a target
// throws ends the call and goes on to the caller. A call walks the targets as
// they were when it began (adding or removing replaces the list as a whole), and
// a target whose engine object has been destroyed is skipped.

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/ref.hpp"

namespace engine {

template <typename... Args>
class Delegate {
 public:
  template <typename T>
  void Add(T* object, void (T::*method)(Args...)) {
    auto next = Copy();
    next->push_back(MakeTarget(object, method));
    targets_ = std::move(next);
  }

  // Removes the most recently added target with this identity, if any.
  template <typename T>
  void Remove(T* object, void (T::*method)(Args...)) {
    if (!targets_) return;
    const Target probe = MakeTarget(object, method);
    for (size_t i = targets_->size(); i-- > 0;) {
      if (!(*targets_)[i].SameAs(probe)) continue;
      auto next = Copy();
      next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
      targets_ = std::move(next);
      return;
    }
  }

  void Invoke(Args... args) const {
    const auto snapshot = targets_;  // keeps the list alive if a target changes it
    if (!snapshot) return;
    for (const Target& t : *snapshot) {
      if (t.guarded && !t.life) continue;
      t.call(t.object, t.member, args...);
    }
  }

  bool Empty() const { return Count() == 0; }
  size_t Count() const { return targets_ ? targets_->size() : 0; }
  void Clear() { targets_.reset(); }

 private:
  struct Probe;
  static constexpr size_t kMemberBytes = sizeof(void (Probe::*)(Args...));

  struct Target {
    void* object = nullptr;
    unsigned char member[kMemberBytes] = {};
    void (*call)(void*, const unsigned char*, Args...) = nullptr;
    Ref<const Object> life;
    bool guarded = false;

    bool SameAs(const Target& o) const {
      return object == o.object && call == o.call && std::memcmp(member, o.member, kMemberBytes) == 0;
    }
  };

  template <typename T>
  static Target MakeTarget(T* object, void (T::*method)(Args...)) {
    static_assert(sizeof(method) == kMemberBytes, "member pointers of one size");
    Target t;
    t.object = static_cast<void*>(object);
    std::memcpy(t.member, &method, kMemberBytes);
    t.call = [](void* target, const unsigned char* member, Args... args) {
      void (T::*m)(Args...);
      std::memcpy(&m, member, kMemberBytes);
      (static_cast<T*>(target)->*m)(args...);
    };
    if constexpr (std::is_base_of_v<Object, T>) {
      t.life = Ref<const Object>(static_cast<const Object*>(object));
      t.guarded = true;
    }
    return t;
  }

  std::shared_ptr<std::vector<Target>> Copy() const {
    return std::make_shared<std::vector<Target>>(targets_ ? *targets_ : std::vector<Target>{});
  }

  std::shared_ptr<const std::vector<Target>> targets_;
};

}  // namespace engine
