#include "engine/event.hpp"

#include <exception>

#include "engine/log.hpp"

namespace engine {

void Event::Raise() const {
  if (!handlers_) return;
  // Holding the snapshot keeps it alive even if a handler changes the list.
  const auto snapshot = handlers_;
  for (const Handler& h : *snapshot) {
    if (h.guarded && !h.life) continue;
    try {
      h.invoke(h.object, h.member);
    } catch (const std::exception& e) {
      Log::Error("Exception in event handler of " + h.describe(h.object) + ": " + e.what());
    } catch (...) {
      Log::Error("Exception in event handler of " + h.describe(h.object) + ": unknown exception");
    }
  }
}

}  // namespace engine
