#pragma once
// Makes clips' samples on a thread of its own: a back end that plays sound
// hands it the clips its sources hold, so a window's first frames never wait
// while sounds are synthesised. A clip asked for by a source about to play
// goes before the others.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "engine/audio.hpp"

namespace engine {

class ClipPreparer {
 public:
  ClipPreparer() = default;
  // Finishes the clip being made and drops the ones still waiting.
  ~ClipPreparer();
  ClipPreparer(const ClipPreparer&) = delete;
  ClipPreparer& operator=(const ClipPreparer&) = delete;

  // Queues a clip whose samples are not made yet (made ones are let be);
  // `soon` moves it to the front.
  void Want(const std::shared_ptr<AudioClip>& clip, bool soon = false);
  // Clips queued and not yet made.
  size_t Waiting() const;

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<AudioClip>> queue_;
  std::unordered_set<const AudioClip*> queued_;
  bool stop_ = false;
  std::thread thread_;  // started with the first clip wanted
};

}  // namespace engine
