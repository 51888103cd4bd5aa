#include "engine/clip_preparer.hpp"

#include <algorithm>

namespace engine {

ClipPreparer::~ClipPreparer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ClipPreparer::Want(const std::shared_ptr<AudioClip>& clip, bool soon) {
  if (!clip || clip->Ready()) return;
  {
    std::lock_guard lock(mutex_);
    if (queued_.insert(clip.get()).second) {
      if (soon) queue_.push_front(clip);
      else queue_.push_back(clip);
    } else if (soon) {
      const auto it = std::find(queue_.begin(), queue_.end(), clip);
      // Not in the queue any more: it is being made now.
      if (it == queue_.end() || it == queue_.begin()) return;
      queue_.erase(it);
      queue_.push_front(clip);
    } else {
      return;
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

size_t ClipPreparer::Waiting() const {
  std::lock_guard lock(mutex_);
  return queued_.size();
}

void ClipPreparer::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    std::shared_ptr<AudioClip> clip = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    clip->Samples();  // a clip the mixer asked for meanwhile is waited for there, not made twice
    lock.lock();
    queued_.erase(clip.get());
  }
}

}  // namespace engine
