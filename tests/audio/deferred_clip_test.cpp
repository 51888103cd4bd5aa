// Clips made only when asked for: the length is known before any sample is
// made, the samples are made once however many threads ask, and the preparer
// makes what a back end hands it on its own thread, a clip wanted soon first.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/clip_preparer.hpp"
#include "engine/sound_synthesis.hpp"

namespace {

using engine::AudioClip;

// A clip that counts how often it is made and can be held back until released.
struct CountedClip {
  std::atomic<int> made{0};
  std::atomic<bool> started{false};
  std::atomic<bool> release{true};
  std::vector<int>* order = nullptr;
  std::mutex* orderMutex = nullptr;
  std::shared_ptr<AudioClip> clip;

  explicit CountedClip(int id, size_t frames = 100) {
    clip = std::make_shared<AudioClip>("counted", 1000, frames, [this, id, frames] {
      started = true;
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++made;
      if (order) {
        std::lock_guard lock(*orderMutex);
        order->push_back(id);
      }
      return std::vector<int16_t>(frames, static_cast<int16_t>(id));
    });
  }
};

TEST(DeferredClipTest, TheLengthIsKnownAtOnceAndTheSamplesAreMadeOnceForEveryThread) {
  CountedClip counted(7, 2500);
  EXPECT_DOUBLE_EQ(counted.clip->Length(), 2.5);
  EXPECT_FALSE(counted.clip->Ready());
  EXPECT_EQ(counted.made, 0);

  std::vector<std::thread> askers;
  for (int i = 0; i < 4; ++i) askers.emplace_back([&] { EXPECT_EQ(counted.clip->Samples().size(), 2500u); });
  for (auto& t : askers) t.join();
  EXPECT_EQ(counted.made, 1);
  EXPECT_TRUE(counted.clip->Ready());
  EXPECT_EQ(counted.clip->Samples()[2499], 7);
}

TEST(DeferredClipTest, ASoundsClipIsMadeFromItsStepsInTheirOrder) {
  // Brought to a loudness, then a layer added after: the late layer keeps its own level.
  engine::synthesis::Sound sound(1.0f, 8000);
  const engine::synthesis::Layer tone{.startHz = 200.0f, .endHz = 200.0f, .envelope = {0.01f, 0.2f, 0.0f, 0.0f, 0.01f}};
  sound.Add(tone);
  sound.SetLoudness(-40.0f);
  engine::synthesis::Layer late = tone;
  late.at = 0.5f;
  sound.Add(late);
  const uint64_t before = AudioClip::RenderedCount();
  const auto clip = sound.ToClip("steps");
  EXPECT_EQ(clip->FrameCount(), 8000u);
  EXPECT_EQ(AudioClip::RenderedCount(), before);  // nothing made yet
  const std::vector<float> samples = sound.Samples();
  const auto peak = [&](size_t from, size_t to) {
    float p = 0.0f;
    for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(samples[i]));
    return p;
  };
  EXPECT_LT(peak(0, 4000), peak(4000, 8000) * 0.5f);
  ASSERT_EQ(clip->Samples().size(), samples.size());
  EXPECT_EQ(AudioClip::RenderedCount(), before + 1);
  EXPECT_EQ(clip->Samples()[4100], static_cast<int16_t>(std::lround(samples[4100] * 32767.0f)));
}

TEST(DeferredClipTest, ThePreparerMakesWhatItIsHandedAndAClipWantedSoonFirst) {
  std::vector<int> order;
  std::mutex orderMutex;
  CountedClip first(1), second(2), third(3), urgent(4);
  for (CountedClip* c : {&first, &second, &third, &urgent}) {
    c->order = &order;
    c->orderMutex = &orderMutex;
  }
  first.release = false;  // holds the worker on the first clip while the rest queue up
  {
    engine::ClipPreparer preparer;
    preparer.Want(first.clip);
    while (!first.started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    preparer.Want(first.clip, true);  // being made: nothing to move
    preparer.Want(second.clip);
    preparer.Want(third.clip);
    preparer.Want(second.clip);  // asked twice, made once
    preparer.Want(urgent.clip, true);
    first.release = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (preparer.Waiting() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(preparer.Waiting(), 0u);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 4, 2, 3}));
  EXPECT_EQ(second.made, 1);
  for (CountedClip* c : {&first, &second, &third, &urgent}) EXPECT_TRUE(c->clip->Ready());
}

}  // namespace
