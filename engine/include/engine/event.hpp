#pragma once
// A multicast event of handlers without arguments: (object, member) pairs,
// added and removed by identity and raised in the order they were added.
//
//   static inline engine::Event WaveStartAction;
//   WaveStartAction.Add(this, &GearRotater::StartRotating);   // when enabled
//   WaveStartAction.Remove(this, &GearRotater::StartRotating); // when disabled
//   WaveStartAction.Raise();
//
// A raise walks a snapshot of the handlers, so a handler removed during the
// raise still runs for it, and one added during it waits for the next. A
// handler whose engine object has been destroyed is skipped, never called.

#include <concepts>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace engine {

class Event {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // `object` may be of any class that has `method`, its own or inherited:
  //   Add(this, &BaseListener::Heard) works from a derived listener, and
  //   Remove(this, &DerivedListener::Heard) removes it (the same member), as does
  //   naming an overridden member through the base.
  template <typename T, typename M>
    requires std::derived_from<T, M>
  void Add(T* object, void (M::*method)()) {
    auto next = std::make_shared<std::vector<Handler>>(handlers_ ? *handlers_ : std::vector<Handler>{});
    next->push_back(MakeHandler<M>(object, method));
    handlers_ = std::move(next);
  }

  // Removes the most recently added handler with this identity, if any.
  template <typename T, typename M>
    requires std::derived_from<T, M>
  void Remove(T* object, void (M::*method)()) {
    if (!handlers_) return;
    const Handler probe = MakeHandler<M>(object, method);
    for (size_t i = handlers_->size(); i-- > 0;) {
      if ((*handlers_)[i].SameAs(probe)) {
        auto next = std::make_shared<std::vector<Handler>>(*handlers_);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        handlers_ = std::move(next);
        return;
      }
    }
  }

  template <typename T, typename M>
    requires std::derived_from<T, M>
  bool Contains(T* object, void (M::*method)()) const {
    if (!handlers_) return false;
    const Handler probe = MakeHandler<M>(object, method);
    for (const auto& h : *handlers_)
      if (h.SameAs(probe)) return true;
    return false;
  }

  // Calls every handler, in subscription order. With no handler it does nothing.
  void Raise() const;

  size_t HandlerCount() const { return handlers_ ? handlers_->size() : 0; }
  void Clear() { handlers_.reset(); }

 private:
  struct AnyClass;
  using AnyMember = void (AnyClass::*)();
  static constexpr size_t kMemberSize = sizeof(AnyMember);

  struct Handler {
    void* object = nullptr;    // as the member's own class, for the call
    const void* identity = nullptr;  // the whole object, however it was spelled
    alignas(AnyMember) unsigned char member[kMemberSize] = {};
    void (*invoke)(void* object, const unsigned char* member) = nullptr;
    std::string (*describe)(const void* object) = nullptr;
    Ref<const Object> life;  // set for engine objects, so a destroyed one is skipped
    bool guarded = false;

    bool SameAs(const Handler& o) const {
      // Not the caller's class: an override named through its own class or its
      // base's is one member pointer of the same bytes on the same object.
      return identity == o.identity && object == o.object &&
             std::memcmp(member, o.member, kMemberSize) == 0;
    }
  };

  template <typename M>
  static Handler MakeHandler(M* object, void (M::*method)()) {
    static_assert(sizeof(method) == kMemberSize, "member pointers of one size");
    Handler h;
    h.object = static_cast<void*>(object);
    if constexpr (std::is_polymorphic_v<M>)
      h.identity = object ? dynamic_cast<const void*>(object) : nullptr;
    else
      h.identity = object;
    std::memcpy(h.member, &method, kMemberSize);
    h.invoke = [](void* obj, const unsigned char* member) {
      void (M::*m)();
      std::memcpy(&m, member, kMemberSize);
      (static_cast<M*>(obj)->*m)();
    };
    if constexpr (std::is_base_of_v<Object, M>) {
      h.describe = [](const void* obj) { return static_cast<const M*>(obj)->Describe(); };
      h.life = Ref<const Object>(static_cast<const Object*>(object));
      h.guarded = true;
    } else {
      h.describe = [](const void*) { return std::string("a handler"); };
    }
    return h;
  }

  std::shared_ptr<const std::vector<Handler>> handlers_;
};

}  // namespace engine
